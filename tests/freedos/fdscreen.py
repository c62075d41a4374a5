"""The FreeDOS tests' screens against the Linux build's: the host's run of a
case, dumps compared cell by cell, and the screen while an install runs.
"""
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
import dostest  # noqa: E402

from fdqemu import *  # noqa: E402,F401,F403


def host_screen(args, case, work, keys, readonly=(), from_c=False):
    """The host's screen dump after keys (its input then ends)."""
    c_dir, start = dostest.prepare(case, work, "host-screen")
    dostest.host_read_only(c_dir, readonly)
    dump = os.path.join(work, "host-screen", "screen.dump")
    dostest.run_host(args.host, c_dir, c_dir if from_c else start, keys, dump)
    return open(dump, encoding="utf-8").read() if os.path.exists(dump) else "(no host dump)"


def compare_dumps(dos_text, host_text, what):
    a, b = dos_text.split("\n"), host_text.split("\n")
    out = []
    for i in range(max(len(a), len(b))):
        la = a[i] if i < len(a) else "(none)"
        lb = b[i] if i < len(b) else "(none)"
        if la != lb:
            out.append("%s: screen line %d differs\n    FreeDOS: %s\n    host:    %s" %
                       (what, i + 1, la, lb))
    return out


def cells(dump):
    """A dump as 25 rows of (character, attribute) pairs."""
    lines = dump.split("\n")
    return [[(lines[r][c], lines[26 + r][2 * c:2 * c + 2]) for c in range(80)]
            for r in range(25)]


PROGRESS = re.compile(r"^(\S+ kopyalandi)?\s*$")


def steady_screen(frames, before, after):
    """Every frame taken while the install ran: each cell outside row 24 is
    the one of the screen before the install, of the screen after it, or a
    blank one (the main screen being drawn again); row 24 holds nothing or
    one progress line. Scrolling, a command's output, "^C" or a DOS
    question break this."""
    b, a = cells(before), cells(after)
    problems = []
    for n, fr in enumerate(frames):
        f = cells(fr)
        for r in range(25):
            if r == 23:
                text = "".join(ch for ch, _ in f[r])
                if not PROGRESS.match(text):
                    problems.append("frame %d: row 24 is %r" % (n, text.rstrip()))
                continue
            bad = [c for c in range(80)
                   if f[r][c] != b[r][c] and f[r][c] != a[r][c] and f[r][c][0] != " "]
            if bad:
                problems.append("frame %d: row %d moved or was written over: %r" % (
                    n, r + 1, "".join(ch for ch, _ in f[r]).rstrip()))
        if len(problems) > 6:
            break
    return problems
