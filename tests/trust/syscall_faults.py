#!/usr/bin/env python3
"""Faults at the system-call boundary: the real lomsap installs on a demo
drive (fresh, and with a client installed under the user's own names and
network folder) while strace makes one system call fail: every call of
every file-related kind in turn, with EIO, and with ENOSPC where a disk can
be full; then the same calls again with SIGKILL instead. Writes also fail
past a file size limit (RLIMIT_FSIZE, so SIGXFSZ) at several sizes.

After each run every start-up file, the settings file and TCP.BAT are
whole, old or new; the names a run shows are the user's; no other file is
lost or damaged; nothing hangs; and the next complete run leaves every file
under its own name with nothing left over.

usage: syscall_faults.py PATH-OF-LOMSAP SOURCE-DIR
"""
import concurrent.futures
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivelib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
STRACE = drivelib.strace_or_fail()

# The calls a file operation of the program can make, and those of them
# that a full disk can fail or that change the disk (killed before).
FILE_CALLS = {"open", "openat", "openat2", "read", "pread64", "write", "pwrite64", "writev",
              "close", "rename", "renameat", "renameat2", "unlink", "unlinkat", "mkdir",
              "mkdirat", "rmdir", "copy_file_range", "sendfile", "getdents64", "newfstatat",
              "fstat", "statx", "lstat", "stat", "access", "faccessat", "faccessat2", "lseek",
              "fsync", "fdatasync", "ftruncate", "fallocate", "linkat", "link", "symlinkat",
              "readlink", "readlinkat", "flock", "fcntl", "getcwd", "statfs", "fstatfs",
              "fchmod", "fchmodat", "utimensat"}
DISK_CALLS = {"open", "openat", "openat2", "write", "pwrite64", "writev", "close", "rename",
              "renameat", "renameat2", "unlink", "unlinkat", "mkdir", "mkdirat",
              "copy_file_range", "sendfile", "fsync", "fdatasync", "ftruncate", "fallocate",
              "linkat", "link"}

WORK = tempfile.mkdtemp(prefix="lomsap-sysfault-")
failures = []
figures = {"runs": 0, "hangs": 0, "kills": 0}


def fresh_copy(pristine, name):
    root = os.path.join(WORK, name)
    shutil.rmtree(root, ignore_errors=True)
    shutil.copytree(pristine, root, symlinks=True)
    return root


def count_calls(pristine):
    root = fresh_copy(pristine, "count")
    log = os.path.join(WORK, "count.log")
    drivelib.run(LOMSAP, root, prefix=[STRACE, "-f", "-qq", "-o", log])
    counts = {}
    started = False
    with open(log) as f:
        for line in f:
            m = re.match(r"(?:\d+\s+)?(\w+)\(", line)
            if not m:
                continue
            name = m.group(1)
            # Calls of the dynamic loader before main are not the program's.
            if name == "execve":
                started = True
                continue
            if started and name in FILE_CALLS:
                counts[name] = counts.get(name, 0) + 1
    return counts


def check_run(tag, pristine, before, after, again, inject):
    root = fresh_copy(pristine, re.sub(r"[^A-Za-z0-9]", "_", tag))
    prefix = [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + inject.split(":")[0],
              "-e", "inject=" + inject]
    killed = "signal=KILL" in inject
    try:
        drivelib.run(LOMSAP, root, prefix=prefix, timeout=30)
    except subprocess.TimeoutExpired:
        figures["hangs"] += 1
        return [tag + ": hangs"]
    out = [tag + ": " + p for p in drivelib.problems([before, after], drivelib.tree(os.path.join(root, "c")),
                                                      leftovers_allowed=killed)]
    if not out:
        # A complete run after it finishes what was cut short: the drive of
        # one install, or of two (a second install ends CONFIG.SYS in a
        # line end of its own).
        drivelib.run(LOMSAP, root)
        now = drivelib.tree(os.path.join(root, "c"))
        for p in drivelib.problems([after, again], now, leftovers_allowed=False):
            out.append(tag + ", then run again: " + p)
        for name, _ in drivelib.WATCHED:
            if name in after and name not in now:
                out.append(tag + ", then run again: " + name + " missing")
    shutil.rmtree(root, ignore_errors=True)
    return out


def scenario(name, installed):
    pristine = os.path.join(WORK, name + "-pristine")
    drivelib.make_drive(SOURCE, pristine, installed)
    before = drivelib.tree(os.path.join(pristine, "c"))
    ref = fresh_copy(pristine, name + "-ref")
    if drivelib.run(LOMSAP, ref).returncode != 0:
        failures.append(name + ": the install without a fault did not end normally")
        return
    after = drivelib.tree(os.path.join(ref, "c"))
    drivelib.run(LOMSAP, ref)
    again = drivelib.tree(os.path.join(ref, "c"))
    if installed and drivelib.names_of(after) != drivelib.USER_NAMES:
        failures.append(name + ": the clean install lost the user's names")
    counts = count_calls(pristine)
    jobs = []
    for call, n in sorted(counts.items()):
        for k in range(1, n + 1):
            jobs.append("%s:error=EIO:when=%d" % (call, k))
            if call in DISK_CALLS:
                jobs.append("%s:error=ENOSPC:when=%d" % (call, k))
                jobs.append("%s:signal=KILL:when=%d" % (call, k))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda inj: check_run(name + " " + inj, pristine, before, after, again, inj), jobs)
        for r in results:
            failures.extend(r)
    figures["runs"] += len(jobs)
    figures["kills"] += sum(1 for j in jobs if "KILL" in j)
    print("%s: %d faulted runs over %d file calls" % (name, len(jobs), sum(counts.values())))


def file_size_limits():
    """A file size limit below the start-up files' new size: the write fails
    (SIGXFSZ is ignored), and the old files stay."""
    pristine = os.path.join(WORK, "fsize-pristine")
    drivelib.make_drive(SOURCE, pristine, True)
    with open(os.path.join(pristine, "c/CONFIG.SYS"), "wb") as f:
        f.write(b"".join(b"REM line %d of a big config.sys\r\n" % i for i in range(8000)))
    before = drivelib.tree(os.path.join(pristine, "c"))
    ref = fresh_copy(pristine, "fsize-ref")
    drivelib.run(LOMSAP, ref)
    after = drivelib.tree(os.path.join(ref, "c"))
    for limit in (0, 1, 100, 4096, 65536, 200000):
        root = fresh_copy(pristine, "fsize-%d" % limit)

        def lower(limit=limit):
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
        r = drivelib.run(LOMSAP, root, preexec_fn=lower)
        tag = "file size limit %d" % limit
        if r.returncode != 0:
            failures.append("%s: ended with %d, not 0" % (tag, r.returncode))
        failures.extend(tag + ": " + p for p in drivelib.problems(
            [before, after], drivelib.tree(os.path.join(root, "c")), leftovers_allowed=False))
        figures["runs"] += 1


scenario("fresh", False)
scenario("installed", True)
file_size_limits()
shutil.rmtree(WORK, ignore_errors=True)
print("system-call faults: %d runs (%d of them SIGKILL), %d hangs, %d problems"
      % (figures["runs"], figures["kills"], figures["hangs"], len(failures)))
for f in failures[:40]:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
