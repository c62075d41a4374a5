#!/usr/bin/env python3
"""Key latency and bytes of lomsap on a bare pseudo-terminal (80x25,
xterm-256color): the time from a key written to the terminal until lomsap's
answer has arrived on it, and how many bytes that answer takes. Tab and Tab
back switch panes (goal: the screen answers well within 20 ms, one Tab at
most 1.5 KB); Down and Up in the names pane move the highlight; Up in the
install pane changes nothing (goal: at most 64 B); Esc ends the program.
The arrows go as the terminal sends them once lomsap has switched it to
application cursor keys: ESC O A and ESC O B.

usage: bench/key_latency.py [build/lomsap] [rounds]
"""
import os
import select
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402

program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/lomsap")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 50
work = tempfile.mkdtemp(prefix="lomsap-latency-")
os.makedirs(os.path.join(work, "c"))
os.makedirs(os.path.join(work, "start", "net"))

pid, fd = ptyrun.start(program, os.path.join(work, "start"))


def drain(quiet=0.15):
    """Reads until nothing has come for `quiet` seconds; returns the bytes
    and the time the first of them came."""
    got, first = b"", None
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return got, first
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return got, first
        if first is None:
            first = time.perf_counter()
        got += chunk


def answer(key):
    """Latency until the last byte of the answer, and its size."""
    return ptyrun.answer(fd, key)


try:
    drain(0.5)                          # the first screen
    tab, down, up, back, idle_up = [], [], [], [], []
    for _ in range(rounds):
        tab.append(answer(b"\t"))
        down.append(answer(b"\x1bOB"))
        up.append(answer(b"\x1bOA"))
        back.append(answer(b"\t"))
        idle_up.append(answer(b"\x1bOA"))
    # Esc alone: answered once the terminal's escape delay has passed.
    os.write(fd, b"\x1b")
    sent = time.perf_counter()
    while True:
        r, _, _ = select.select([fd], [], [], 2.0)
        try:
            if not r or not os.read(fd, 65536):
                break
        except OSError:
            break
    esc_ms = (time.perf_counter() - sent) * 1000.0
    _, status = os.waitpid(pid, 0)
finally:
    shutil.rmtree(work, ignore_errors=True)

print("lomsap on a pty, xterm-256color, %d rounds:" % rounds)
for name, runs in (("Tab to the names pane", tab), ("Down in the names pane", down),
                   ("Up in the names pane", up), ("Tab back to the install pane", back),
                   ("Up in the install pane (nothing changes)", idle_up)):
    ms = [m for m, n in runs if n]
    sizes = [n for _, n in runs]
    lat = ("median %.2f ms, max %.2f ms" % (statistics.median(ms), max(ms))) if ms else "no answer sent"
    print("  %-42s %s; %d..%d bytes" % (name, lat, min(sizes), max(sizes)))
print("  %-42s %.1f ms until the terminal is given back; exit status %d"
      % ("Esc (escape delay 25 ms)", esc_ms, os.waitstatus_to_exitcode(status)))
