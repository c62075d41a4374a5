#!/usr/bin/env python3
"""Bytes lomsap sends to the terminal: runs it in tmux at 80x25, records the
pane's output with pipe-pane and counts the bytes one key makes it send.
Goals: the first paint (from the program's start until its first screen
stands) at most 3.5 KB; one Tab at most 1.5 KB; a redraw that changes
nothing at most 64 B.

usage: bench/term_bytes.py [build/lomsap]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxrun import Lomsap  # noqa: E402

program = sys.argv[1] if len(sys.argv) > 1 else "build/lomsap"
run = Lomsap(program)
log = os.path.join(run.work, "pane.out")


def size():
    return os.path.getsize(log) if os.path.exists(log) else 0


def settle():
    # Until nothing more arrives for a while.
    last, since = size(), time.time()
    while time.time() - since < 0.4:
        time.sleep(0.05)
        if size() != last:
            last, since = size(), time.time()
    return last


def measure(what, keys, screen_test=None):
    before = settle()
    run.keys(*keys)
    if screen_test:
        run.wait_screen(screen_test)
    print("  %-52s %5d bytes" % (what, settle() - before))


try:
    run.start(log)
    print("bytes sent to the terminal (tmux-256color, 80x25):")
    print("  %-52s %5d bytes" % ("first paint, start to first screen (goal <= 3584)", settle()))
    measure("Tab (install pane -> names pane; goal <= 1536)", ["Tab"],
                  lambda r: r[14][9] == "\u2554")
    measure("Down in the names pane (highlight moves)", ["Down"])
    measure("Tab back to the install pane", ["Tab"], lambda r: r[6][9] == "\u2554")
    measure("F9: main screen drawn again, nothing changes (goal <= 64)", ["F9"])
    measure("Up in the install pane: ignored, nothing drawn", ["Up"])
    run.tmux("resize-window", "-t", "b", "-x", "60", "-y", "20")
    settle()
    before = settle()
    run.tmux("resize-window", "-t", "b", "-x", "80", "-y", "25")
    run.wait_screen(lambda r: "Ormi" in r[1])
    print("  %-52s %5d bytes" % ("terminal grows back to 80x25: whole screen drawn", settle() - before))
finally:
    run.stop()
