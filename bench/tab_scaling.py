#!/usr/bin/env python3
"""Tab at the main screen against the size of C:\\NET\\SYSTEM.INI and the
number of entries in C:\\ (goals: at most 2 ms whatever the size of
SYSTEM.INI, at most 5 ms with 512 entries in C:\\, as many as a FAT16 root
holds). Each Tab draws the main screen again, which reads the settings file
back and looks for C:\\NET, and every key reads drive C afresh: nothing of
one action's listing is kept for the next.

lomsap runs on a bare pseudo-terminal (80x25, xterm-256color); the figure is
the median time from the Tab written to the terminal until the last byte of
lomsap's answer has arrived, over ROUNDS Tabs.

usage: bench/tab_scaling.py [build/lomsap] [rounds]
"""
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/lomsap")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 40


def settings_file(path, size):
    """The template's lines, then more keys, up to size bytes."""
    head = open(os.path.join(ROOT, "demo", "net", "SYSTEM.INI"), "rb").read()
    filler = b"anahtar=deger 12345\r\n"
    with open(path, "wb") as f:
        f.write(head)
        left = size - len(head)
        block = filler * (1 << 16)
        while left > 0:
            f.write(block[:left])
            left -= len(block)


def tab_latency(ini_bytes, entries):
    work = tempfile.mkdtemp(prefix="lomsap-tab-")
    try:
        c = os.path.join(work, "c")
        os.makedirs(os.path.join(c, "NET"))
        os.makedirs(os.path.join(work, "start", "net"))
        settings_file(os.path.join(c, "NET", "SYSTEM.INI"), ini_bytes)
        for i in range(entries):
            open(os.path.join(c, "F%05d.TXT" % i), "wb").close()
        pid, fd = ptyrun.start(program, os.path.join(work, "start"))

        def answer(key, quiet=0.1):
            return ptyrun.answer(fd, key, quiet)

        answer(b"", 0.5)                     # the first screen
        ms = []
        for _ in range(rounds):
            t, n = answer(b"\t")
            if n:
                ms.append(t)
        os.write(fd, b"\x1b")
        os.waitpid(pid, 0)
        os.close(fd)
        return statistics.median(ms), max(ms)
    finally:
        shutil.rmtree(work, ignore_errors=True)


print("Tab at the main screen, lomsap on a pty, median of %d Tabs (max):" % rounds)
for size in (1000, 1000000, 10000000, 50000000):
    med, mx = tab_latency(size, 0)
    print("  SYSTEM.INI %9d bytes, C:\\ 1 entry:       %6.2f ms (%.2f)  goal <= 2 ms" % (size, med, mx))
# C:\NET is one of the entries.
for entries in (100, 512, 2000, 5000):
    med, mx = tab_latency(1000, entries - 1)
    print("  SYSTEM.INI      1000 bytes, C:\\ %5d entries: %6.2f ms (%.2f)  %s"
          % (entries, med, mx, "goal <= 5 ms" if entries == 512 else "(no goal)"))
