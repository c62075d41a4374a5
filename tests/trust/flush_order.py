#!/usr/bin/env python3
"""What a power cut must not lose is on the disk in time: a system-call
trace (strace -y) of an install, fresh and over an installed client, shows
each new content of CONFIG.SYS, AUTOEXEC.BAT, C:\\NET\\SYSTEM.INI and TCP.BAT
flushed (fdatasync) before the rename that puts it in place, the client's
copied files flushed in one pass over their file system (syncfs) after all
the copies and before the first commit, so before CONFIG.SYS names
IFSHLP.SYS, and each directory that got a new name flushed (fsync) after it
and before the program ends.

Then each of those flushes fails in turn (EIO), on a fresh drive, an
installed one, one with files of other modes (their new file's mode is
flushed too) and one with a cut run's temporary files: the step lines and
the exit status say what the drive holds, nothing whose flush failed is
said copied or changed, a failed flush of the copies keeps all four files
as they were (CONFIG.SYS never names IFSHLP.SYS then), a failed flush of a
new content keeps that file, and a failed flush of a directory after a
rename says that the new content is in place but not on the disk.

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


def older(root):
    """An older client installed: each of its files is copied again."""
    net = os.path.join(root, "c", "NET")
    for n in os.listdir(net):
        if n != "SYSTEM.INI":
            with open(os.path.join(net, n), "ab") as f:
                f.write(b"an older version")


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
    # Each copy is whole under a name before the one pass; an installed
    # file is replaced only after it.
    def made(x):
        return x[0] == "linkat" and x[1][-1].startswith("NET/")
    def replaced(x):
        return x[0] in ("renameat", "renameat2") and "lomsap-copy" in x[1][0]
    last_copy = max([i for i, x in enumerate(seq) if made(x)] or [0])
    first_replaced = min([i for i, x in enumerate(seq) if replaced(x)] or [len(seq)])
    passes = [i for i, x in enumerate(seq) if x[0] == "syncfs"]
    check(any(last_copy < i < min(first_replaced, commit["NET/SYSTEM"]) for i in passes),
          "%s: the copies are not flushed in one pass after them and before the first commit" % label)
    check(label == "fresh" or first_replaced < commit["NET/SYSTEM"],
          "%s: no installed file replaced before the first commit" % label)
    check(len(passes) == 1, "%s: %d passes over the file system, not one" % (label, len(passes)))


# ---- failed flushes

FLUSHES = ("fsync", "fdatasync", "syncfs")
FILES = {"C:\\NET\\SYSTEM.INI": "NET/SYSTEM.INI", "C:\\CONFIG.SYS": "CONFIG.SYS",
         "C:\\AUTOEXEC.BAT": "AUTOEXEC.BAT", "C:\\TCP.BAT": "TCP.BAT"}
DONE = ("changed", "unchanged", "written (new)")
IN_PLACE = "new content in place, but it could not be written out to the disk"
figures = {"runs": 0, "untrue": 0}


def four(c):
    out = {}
    for rel in FILES.values():
        try:
            with open(os.path.join(c, rel), "rb") as f:
                out[rel] = f.read()
        except FileNotFoundError:
            out[rel] = None
    return out


def faulted(root, inject=None):
    """An install, with the inject'th flush failing; its status, step lines
    and trace as (name, [paths], failed)."""
    trace = os.path.join(WORK, "ftrace")
    cmd = [STRACE, "-f", "-y", "-qq", "-o", trace, "-e",
           "trace=fdatasync,fsync,syncfs,renameat,renameat2,linkat"]
    if inject:
        cmd += ["-e", "inject=%s:error=EIO" % inject]
    r = subprocess.run(cmd + [LOMSAP, "--drive-c", os.path.join(root, "c"), "--install"],
                       cwd=os.path.join(root, "start"), capture_output=True, timeout=60)
    c = os.path.realpath(os.path.join(root, "c"))
    seq = []
    for line in open(trace):
        m = re.match(r"(?:\d+ +)?(\w+)\((.*)\) += (-?\d+)", line)
        if not m or m.group(1) not in FLUSHES + ("renameat", "renameat2", "linkat"):
            continue
        fds = re.findall(r"\d+<([^>]*)>", m.group(2))
        names = re.findall(r'"([^"]*)"', m.group(2))
        paths = [os.path.join(fds[i], names[i]) for i in range(min(len(fds), len(names)))] or fds
        seq.append((m.group(1), [os.path.relpath(p, c) for p in paths], "INJECTED" in line))
    return r.returncode, r.stdout.decode("latin-1"), seq


def what_failed(seq):
    """What the failed flush was for: ("copies",), ("content", rel),
    ("rename", rel), ("start",), or None when none failed."""
    at = next((i for i, x in enumerate(seq) if x[2]), None)
    if at is None:
        return None
    name, paths, _ = seq[at]
    copies = [i for i, x in enumerate(seq) if x[0] != "syncfs" and x[0] not in FLUSHES
              and x[1] and x[1][-1].startswith("NET/") and not x[1][-1].startswith("NET/SYSTEM.")]
    if name == "syncfs":
        return ("copies",)
    target = paths[0] if paths else ""
    stem = os.path.splitext(target)[0]
    if name == "fdatasync" or os.path.splitext(target)[1] == ".$$Y":
        # a new content's data, or the mode it takes on from the old file
        return ("content", next(r for r in FILES.values() if os.path.splitext(r)[0] == stem))
    before = [x for x in seq[:at] if x[0] in ("renameat", "renameat2", "linkat")]
    last = before[-1][1][-1] if before else None
    if last in FILES.values():
        return ("rename", last)
    return ("copies",) if copies and copies[0] < at else ("start",)


def check_faulted(label, root, before, new, status, out, seq):
    c = os.path.join(root, "c")
    now = four(c)
    lines = dict(re.findall(r"^(C:\\[^:]+): (.*)$", out, re.M))
    failed = [l for l in out.splitlines() if "kept as it was" in l or "could not" in l
              or "not written" in l or "not copied" in l]
    problems = []
    if status != (1 if failed else 0):
        problems.append("exit status %d" % status)
    for dos, rel in FILES.items():
        line = lines.get(dos)
        if line is None:
            problems.append("%s has no step line" % dos)
        elif line in DONE or line.startswith(IN_PLACE):
            if now[rel] != new[rel]:
                problems.append("%s said %r but holds something else" % (dos, line))
        elif line.startswith("kept as it was") or line.startswith("not written"):
            if now[rel] != before[rel]:
                problems.append("%s said kept but changed" % dos)
            if line.startswith("not written") and before[rel] is not None:
                problems.append("%s said not written but was there" % dos)
        else:
            problems.append("%s: %r" % (dos, line))
    why = what_failed(seq)
    copy_lines = [l for d, l in lines.items() if d not in FILES]
    if why and why[0] == "copies":
        problems += ["%s said copied after the copies' flush failed" % d for d, l in lines.items()
                     if d not in FILES and l.startswith("copied") and "could not" not in l]
        problems += ["%s not kept after the copies' flush failed: %r" % (d, lines.get(d)) for d in FILES
                     if not re.match(r"(kept as it was|not written): the files copied", lines.get(d) or "")]
        if b"IFSHLP.SYS" in (now["CONFIG.SYS"] or b"") and b"IFSHLP.SYS" not in (before["CONFIG.SYS"] or b""):
            problems.append("CONFIG.SYS names IFSHLP.SYS after the copies' flush failed")
    elif why and why[0] == "content":
        d = next(k for k, v in FILES.items() if v == why[1])
        if not re.match(r"(kept as it was|not written): the new content could not be written",
                        lines.get(d) or ""):
            problems.append("%s: its new content's flush failed, yet %r" % (d, lines.get(d)))
    elif why and why[0] == "rename":
        d = next(k for k, v in FILES.items() if v == why[1])
        if not (lines.get(d) or "").startswith(IN_PLACE):
            problems.append("%s: its directory's flush failed, yet %r" % (d, lines.get(d)))
    if why and why[0] != "copies" and (len(copy_lines) != 9 or any("could not" in l for l in copy_lines)):
        problems.append("copy lines: %r" % copy_lines)
    if why is None:
        problems.append("no flush failed")
    if problems:
        figures["untrue"] += 1
        failures.extend("%s (%s): %s\n%s" % (label, why, p, out) for p in problems)


def failed_flushes():
    def installed(root):
        drivelib.make_drive(SOURCE, root, True)
        older(root)

    def modes(root):
        drivelib.make_drive(SOURCE, root, True)
        os.chmod(os.path.join(root, "c", "CONFIG.SYS"), 0o600)
        os.chmod(os.path.join(root, "c", "TCP.BAT"), 0o755)

    def leftovers(root):
        drivelib.make_drive(SOURCE, root, True)
        for rel in ("CONFIG.$$$", "NET/SYSTEM.$$$"):
            with open(os.path.join(root, "c", rel), "wb") as f:
                f.write(b"half")

    for label, make in (("fresh", lambda root: drivelib.make_drive(SOURCE, root, False)),
                        ("installed", installed), ("other modes", modes),
                        ("a cut run's files", leftovers)):
        pristine = os.path.join(WORK, "pristine")
        shutil.rmtree(pristine, ignore_errors=True)
        make(pristine)
        before = four(os.path.join(pristine, "c"))
        ref = os.path.join(WORK, "ref")
        shutil.rmtree(ref, ignore_errors=True)
        shutil.copytree(pristine, ref, symlinks=True)
        status, out, seq = faulted(ref)
        check(status == 0, "%s: the install without a fault ended with %d" % (label, status))
        new = four(os.path.join(ref, "c"))
        counts = {k: sum(1 for x in seq if x[0] == k) for k in FLUSHES}
        for kind in FLUSHES:
            for n in range(1, counts[kind] + 1):
                root = os.path.join(WORK, "faulted")
                shutil.rmtree(root, ignore_errors=True)
                shutil.copytree(pristine, root, symlinks=True)
                status, out, seq = faulted(root, "%s:when=%d" % (kind, n))
                figures["runs"] += 1
                check_faulted("%s, %s #%d fails" % (label, kind, n), root, before, new, status, out, seq)


try:
    for installed in (False, True):
        root = os.path.join(WORK, "drive-%d" % installed)
        drivelib.make_drive(SOURCE, root, installed)
        if installed:
            older(root)
        verify("installed" if installed else "fresh", calls(root))
    failed_flushes()
    print("failed flushes: %(runs)d runs, %(untrue)d reported something untrue" % figures)
finally:
    shutil.rmtree(WORK, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
print("flush order: %s" % ("passed" if not failures else "%d failed" % len(failures)))
sys.exit(1 if failures else 0)
