#!/usr/bin/env python3
"""What a power cut must not lose is on the disk in time: a system-call
trace (strace -y) of an install, fresh and over an installed client, shows
each new content of CONFIG.SYS, AUTOEXEC.BAT, C:\\NET\\SYSTEM.INI and TCP.BAT
flushed (fdatasync) before the rename that puts it in place, the client's
copied files flushed in one pass over their file system (syncfs) after all
the copies and before the first commit, so before CONFIG.SYS names
IFSHLP.SYS, and each directory that got a new name flushed (fsync) after it
and before the program ends.

usage: flush_order.py PATH-OF-LOMSAP SOURCE-DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivelib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
STRACE = drivelib.strace_or_fail()

FOUR = ["NET/SYSTEM", "CONFIG", "AUTOEXEC", "TCP"]
EXT = {"NET/SYSTEM": "INI", "CONFIG": "SYS", "AUTOEXEC": "BAT", "TCP": "BAT"}
WORK = tempfile.mkdtemp(prefix="lomsap-flush-")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def calls(root):
    """The install's calls as (name, [paths]), the fds resolved."""
    trace = os.path.join(WORK, "trace")
    subprocess.run([STRACE, "-f", "-y", "-qq", "-o", trace, "-e",
                    "trace=fdatasync,fsync,syncfs,renameat,renameat2,linkat,exit_group",
                    LOMSAP, "--drive-c", os.path.join(root, "c"), "--install"],
                   cwd=os.path.join(root, "start"), stdout=subprocess.DEVNULL, check=True)
    c = os.path.realpath(os.path.join(root, "c"))
    out = []
    for line in open(trace):
        m = re.match(r"(?:\d+ +)?(\w+)\((.*)\) += (-?\d+)", line)
        if not m or m.group(3) != "0" and m.group(1) != "exit_group":
            continue
        name, args = m.group(1), m.group(2)
        fds = re.findall(r"\d+<([^>]*)>", args)
        strings = re.findall(r'"([^"]*)"', args)
        if name in ("renameat", "renameat2", "linkat"):
            # directory fd, name, directory fd, name
            paths = [os.path.join(fds[i], strings[i]) for i in range(len(strings))] if len(fds) >= 2 \
                else []
            if name == "linkat":
                paths = [os.path.join(fds[-1], strings[-1])]
        else:
            paths = fds
        out.append((name, [os.path.relpath(p, c) for p in paths]))
    return out


def first(seq, pred, start=0):
    for i in range(start, len(seq)):
        if pred(seq[i]):
            return i
    return None


def verify(label, seq):
    commit = {f: first(seq, lambda x, f=f: x[0] == "renameat" and x[1][-1] == f + "." + EXT[f]) for f in FOUR}
    for f in FOUR:
        at = commit[f]
        check(at is not None, "%s: no rename puts %s in place" % (label, f))
        if at is None:
            continue
        sync = first(seq, lambda x, f=f: x[0] == "fdatasync" and x[1] == [f + ".$$$"])
        check(sync is not None and sync < at, "%s: %s.$$$ not flushed before its rename" % (label, f))
        d = os.path.dirname(f) or "."
        after = first(seq, lambda x, d=d: x[0] == "fsync" and x[1] == [d], at)
        check(after is not None, "%s: directory %s not flushed after %s took its place" % (label, d, f))
    # A copy is named at the end: linked (new) or renamed over the old
    # file from its hidden name.
    def named_copy(x):
        return x[0] in ("linkat", "renameat", "renameat2") and x[1][-1].startswith("NET/") \
            and not x[1][-1].startswith("NET/SYSTEM") and "lomsap-copy" not in x[1][-1]
    copies = [x[1][-1] for x in seq if named_copy(x)]
    check(len(copies) == 9, "%s: %d copies seen: %s" % (label, len(copies), copies))
    last_copy = max([i for i, x in enumerate(seq) if named_copy(x)] or [0])
    passes = [i for i, x in enumerate(seq) if x[0] == "syncfs"]
    check(any(last_copy < i < commit["NET/SYSTEM"] for i in passes),
          "%s: the copies are not flushed in one pass after them and before the first commit" % label)
    check(len(passes) == 1, "%s: %d passes over the file system, not one" % (label, len(passes)))


try:
    for installed in (False, True):
        root = os.path.join(WORK, "drive-%d" % installed)
        drivelib.make_drive(SOURCE, root, installed)
        verify("installed" if installed else "fresh", calls(root))
finally:
    shutil.rmtree(WORK, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
print("flush order: %s" % ("passed" if not failures else "%d failed" % len(failures)))
sys.exit(1 if failures else 0)
