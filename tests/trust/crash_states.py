#!/usr/bin/env python3
"""What a power cut may leave, from the install's own system-call trace
(strace -f -y), under the weakest persistence model: an operation not yet
flushed may or may not be on the disk, in any order with the other
unflushed ones, and a file's data not yet flushed may be lost (the name
then stands for an empty or partial file). A flush (fsync, fdatasync of a
file: its data; fsync of a directory: its names; syncfs: everything) puts
all before it of what it covers on the disk.

At every point of the trace a cut may come, every state of each watched
name that the model allows is explored: its name as the flushed operations
left it or as any unflushed one set it, and its data whole or lost. A
re-install over an installed client (two of its files changed in net\\)
must leave each installed client file and each start-up file old or new and
whole in every state, must never touch a file whose bytes were the
source's, and, there and on a fresh drive, no state has a CONFIG.SYS that
names C:\\NET\\IFSHLP.SYS beside an IFSHLP.SYS that is not whole.

usage: crash_states.py PATH-OF-LOMSAP SOURCE-DIR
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
WORK = tempfile.mkdtemp(prefix="lomsap-crash-")
CALLS = ("openat,write,pwrite64,copy_file_range,sendfile,ftruncate,linkat,renameat,renameat2,"
         "unlinkat,fsync,fdatasync,syncfs,sync,close")
START_UP = ["CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT", "NET/SYSTEM.INI"]
CHANGED = ["IFSHLP.SYS", "NET.EXE"]
failures = []
figures = {"states": 0, "violations": 0}


def check(ok, what):
    if not ok:
        failures.append(what)


def files(c):
    out = {}
    for d, _, names in os.walk(c):
        for n in names:
            p = os.path.join(d, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, c)] = f.read()
    return out


def trace(root):
    """The install's calls on drive C, its status and its step lines."""
    out = os.path.join(WORK, "trace")
    r = subprocess.run([STRACE, "-f", "-y", "-qq", "-o", out, "-e", "trace=" + CALLS,
                        LOMSAP, "--drive-c", os.path.join(root, "c"), "--install"],
                       cwd=os.path.join(root, "start"), capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("latin-1"), open(out).read().splitlines()


class Model:
    """The names of drive C and their files, replayed from a trace as
    operations: ("name", path, inode or None, i) or ("data", inode, i),
    each with the index of the flush that put it on the disk."""

    def __init__(self, c, before):
        self.c = os.path.realpath(c)
        self.next = 0
        self.names = {}          # path -> inode, as the program saw it
        self.old = set()
        for p in before:
            self.names[p] = self.new_inode()
            self.old.add(self.names[p])
        self.initial = dict(self.names)
        self.fds = {}
        self.ops = []            # [kind, key, value, flushed_at]

    def new_inode(self):
        self.next += 1
        return self.next

    def rel(self, p):
        p = re.sub(r"\(deleted\)$", "", p)
        r = os.path.relpath(p, self.c)
        return None if r.startswith("..") else r

    def name_op(self, path, inode):
        self.ops.append(["name", path, inode, None])
        if inode is None:
            self.names.pop(path, None)
        else:
            self.names[path] = inode

    def flush(self, pred):
        for op in self.ops:
            if op[3] is None and pred(op):
                op[3] = len(self.ops)

    def replay(self, lines):
        for line in lines:
            m = re.match(r"(?:\d+ +)?(\w+)\((.*)\) += (-?\d+)(?:<([^>]*)>)?", line)
            if not m or int(m.group(3)) < 0:
                continue
            call, args, ret, retpath = m.groups()
            fds = re.findall(r"(\d+)<([^>]*)>", args)
            strings = re.findall(r'"((?:[^"\\]|\\.)*)"', args)

            def at(i):
                return self.rel(os.path.join(fds[i][1], strings[i]))
            if call == "openat" and retpath:
                p = self.rel(retpath)
                if p is None:
                    continue
                if "O_TMPFILE" in args:
                    self.fds[ret] = self.new_inode()
                elif "O_CREAT" in args and p not in self.names:
                    inode = self.new_inode()
                    self.name_op(p, inode)
                    self.fds[ret] = inode
                elif p in self.names:
                    self.fds[ret] = self.names[p]
                    if "O_TRUNC" in args:
                        self.ops.append(["data", self.names[p], None, None])
            elif call in ("write", "pwrite64", "ftruncate", "copy_file_range", "sendfile"):
                fd = fds[-1][0] if call in ("copy_file_range", "sendfile") and len(fds) > 1 else fds[0][0]
                if call == "sendfile":
                    fd = fds[0][0]
                if fd in self.fds and int(ret) >= 0:
                    self.ops.append(["data", self.fds[fd], None, None])
            elif call == "linkat":
                to = self.rel(os.path.join(fds[-1][1], strings[-1]))
                src = fds[0][0] if strings[0] == "" else re.search(r"/proc/self/fd/(\d+)", strings[0])
                src = src if isinstance(src, str) else src.group(1) if src else None
                if to and src in self.fds:
                    self.name_op(to, self.fds[src])
            elif call in ("renameat", "renameat2"):
                a, b = at(0), at(1)
                if a in self.names:
                    inode = self.names[a]
                    self.name_op(a, None)
                    self.name_op(b, inode)
            elif call == "unlinkat":
                p = at(0)
                if p in self.names:
                    self.name_op(p, None)
            elif call in ("fsync", "fdatasync"):
                fd, p = fds[0]
                p = self.rel(p)
                if p is not None and os.path.isdir(os.path.join(self.c, p)):
                    d = "" if p == "." else p
                    self.flush(lambda op: op[0] == "name" and os.path.dirname(op[1]) == d)
                elif fd in self.fds:
                    inode = self.fds[fd]
                    self.flush(lambda op: op[0] == "data" and op[1] == inode)
            elif call in ("syncfs", "sync"):
                self.flush(lambda op: True)
            elif call == "close" and fds:
                self.fds.pop(fds[0][0], None)

    def states(self, k, path):
        """The states of path a cut after the first k operations may leave:
        (inode or None, whole)."""
        on_disk = lambda op: op[3] is not None and op[3] <= k  # noqa: E731
        base = self.initial.get(path)
        candidates = set()
        for op in self.ops[:k]:
            if op[0] == "name" and op[1] == path:
                if on_disk(op):
                    base = op[2]
                else:
                    candidates.add(op[2])
        candidates.add(base)
        out = []
        for inode in candidates:
            if inode is None:
                out.append((None, True))
                continue
            lost = any(op[0] == "data" and op[1] == inode and not on_disk(op) for op in self.ops[:k])
            out.append((inode, True))
            if lost:
                out.append((inode, False))
        return out


def explore(label, root, watched, naming_check):
    c = os.path.join(root, "c")
    before = files(c)
    status, out, lines = trace(root)
    check(status == 0, "%s: exit status %d:\n%s" % (label, status, out))
    after = files(c)
    m = Model(c, before)
    m.replay(lines)
    final = {p: m.names.get(p) for p in watched}
    violations = []
    for k in range(len(m.ops) + 1):
        for p in watched:
            for inode, whole in m.states(k, p):
                figures["states"] += 1
                old_ok = inode is not None and inode == m.initial.get(p) or inode is None and p not in before
                new_ok = inode == final[p]
                if not whole or not (old_ok or new_ok):
                    violations.append("%s: cut after operation %d: %s is %s" % (
                        label, k, p, "missing" if inode is None else "not whole" if not whole
                        else "neither old nor new"))
        # A CONFIG.SYS that names the driver, whole, beside each state of it.
        for inode, whole in m.states(k, "CONFIG.SYS"):
            text = before.get("CONFIG.SYS") if inode in m.old else after.get("CONFIG.SYS")
            if inode is None or not whole or b"C:\\NET\\IFSHLP.SYS" not in (text or b""):
                continue
            for d_inode, d_whole in m.states(k, "NET/IFSHLP.SYS"):
                figures["states"] += 1
                if d_inode is None or not d_whole:
                    violations.append("%s: cut after operation %d: CONFIG.SYS names an IFSHLP.SYS %s"
                                      % (label, k, "that is missing" if d_inode is None else "not whole"))
    figures["violations"] += len(violations)
    check(not violations, "%d states:\n  %s" % (len(violations), "\n  ".join(violations[:20])))
    return m, before, after, out


# A fresh drive: the copies are flushed before CONFIG.SYS names the driver.
fresh = os.path.join(WORK, "fresh")
drivelib.make_drive(SOURCE, fresh, False)
explore("fresh", fresh, [], True)

# A re-install over it, two files of the client changed in net\.
for n in CHANGED:
    with open(os.path.join(fresh, "start/net", n), "ab") as f:
        f.write(b"\r\nchanged\r\n")
net = sorted(n for n in os.listdir(os.path.join(fresh, "start/net")) if n != "SYSTEM.INI")
watched = ["NET/" + n for n in net] + START_UP
m, before, after, out = explore("re-install", fresh, watched, True)
for n in net:
    with open(os.path.join(fresh, "start/net", n), "rb") as f:
        check(after["NET/" + n] == f.read(), "re-install: C:\\NET\\%s is not the source's" % n)
    touched = [op for op in m.ops if op[0] == "name" and op[1] == "NET/" + n]
    if n not in CHANGED:
        check(not touched, "re-install: C:\\NET\\%s had the source's bytes, yet was replaced" % n)
        check("C:\\NET\\%s: unchanged" % n in out, "re-install: no unchanged line for %s" % n)

shutil.rmtree(WORK, ignore_errors=True)
print("crash states explored: %(states)d, violations: %(violations)d" % figures)
if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
