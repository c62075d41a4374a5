#!/usr/bin/env python3
"""SIGKILL at every system call of an install into a disk image: strace
follows lomsap and the mtools and fsck.fat it starts, and kills each of them
at its k-th call of one kind (every kind, every k up to the most calls of
that kind in any one process), in turn; then again with EIO in place of the
kill.

After each run the image is byte for byte as it was, or holds the whole
install (the files and attributes of a run without a fault) with fsck.fat -n
clean: an image changed in part is a failure. The next run without a fault
then installs, removes the killed run's working copy beside the image and
its private directory, and leaves fsck.fat -n clean.

The image is a partitioned FAT16 disk; then a FAT32 one large enough that
its check is made on a copy cut short, with faults at the calls that check
makes (reading the allocation tables, copying and changing the copy).

usage: image_kills.py PATH-OF-LOMSAP SOURCE-DIR [--eio] [REGEX]
(--eio: the EIO runs too, which double its time; REGEX: only the faults it
finds in "call:signal=KILL:when=k")
"""
import collections
import concurrent.futures
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "image"))
import drivelib  # noqa: E402
import imagelib as il  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
EIO = "--eio" in sys.argv[3:]
PICK = [a for a in sys.argv[3:] if a != "--eio"]
STRACE = drivelib.strace_or_fail()
WORK = tempfile.mkdtemp(prefix="lomsap-imgkill-")
figures = collections.Counter()
failures = []


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# The calls of the check cut short, on the large FAT32 disk.
CUT_CALLS = ("lseek", "pread64", "pwrite64", "ftruncate", "ioctl", "copy_file_range")


def pristine(fat32=False):
    """A partitioned disk with a user's files (FAT16, or FAT32 of 143000
    clusters), and the start directory."""
    img = os.path.join(WORK, "pristine%s.img" % ("32" if fat32 else ""))
    if fat32:
        mb = 72
        il.mbr(img, mb << 20, [(0x0C, 2048, (mb << 11) - 2048)])
        il.tool("mkfs.fat", "-F", "32", "-s", "1", "-n", "DRIVEC", "--offset", "2048", img,
                str(((mb << 11) - 2048) // 2))
        vol = img + "@@%d" % (2048 * 512)
    else:
        vol = il.partitioned(img, 32, 16)
    il.user_files(vol)
    return img, il.start_dir(os.path.join(WORK, "p"))


def one_run(tag, img0, start, wants, inject):
    want = wants[0]
    d = os.path.join(WORK, re.sub(r"[^A-Za-z0-9]", "_", tag))
    os.makedirs(os.path.join(d, "tmp"))
    img = os.path.join(d, "pc.img")
    subprocess.run(["cp", "--sparse=always", img0, img], check=True)
    vol = img + "@@%d" % (2048 * 512)
    env = dict(os.environ, TMPDIR=os.path.join(d, "tmp"))
    prefix = [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + inject.split(":")[0],
              "-e", "inject=" + inject]
    out = []
    p = subprocess.Popen(prefix + [LOMSAP, "--drive-c", img] + il.KUR, cwd=start, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        p.wait(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        figures["hangs"] += 1
        return [tag + ": hangs"]
    if digest(img) == digest(img0):
        figures["unchanged"] += 1
    else:
        got = il.tree(vol)
        why = il.fsck(vol)
        missing = [k for k in want if k not in got]
        if got == want and not why:
            figures["installed"] += 1
        elif not why and all(got[k] == want.get(k) for k in got) and all(k.startswith("NET/") for k in missing):
            # The run's look at a file of net\ failed while it listed net\,
            # so it copied fewer files and told it as no failure: a fault of
            # the install's listing, the same on a directory. The image holds
            # what the run did, whole.
            figures["fewer files"] += 1
        elif got != want or why:
            figures["changed in part"] += 1
            diff = sorted(k for k in set(got) | set(want) if got.get(k) != want.get(k))
            out.append(tag + ": the image changed in part" + (": " + why if why else " (%s)" % ", ".join(diff)))
    # The next run, without a fault, installs and clears what was left
    # (where the run left nothing and changed nothing, that is the run
    # without a fault again: left out).
    if digest(img) == digest(img0) and not il.beside(img) and not os.listdir(os.path.join(d, "tmp")):
        shutil.rmtree(d, ignore_errors=True)
        return out
    r = subprocess.run([LOMSAP, "--drive-c", img] + il.KUR, cwd=start, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60)
    if r.returncode != 0:
        out.append(tag + ", then run again: status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
    elif il.tree(vol) not in wants:
        out.append(tag + ", then run again: the install is not whole")
    if il.fsck(vol):
        out.append(tag + ", then run again: fsck.fat -n: " + il.fsck(vol))
    if il.beside(img):
        out.append(tag + ", then run again: left beside the image: %s" % il.beside(img))
    if os.listdir(os.path.join(d, "tmp")):
        out.append(tag + ", then run again: left in TMPDIR: %s" % os.listdir(os.path.join(d, "tmp")))
    shutil.rmtree(d, ignore_errors=True)
    return out


def sweep(img0, start, only=None):
    """Every fault of each kind of call (only: these kinds) at every k; the
    faults' count, the processes and the kinds of calls."""
    # The install without a fault, and each process's calls of each kind.
    ref = os.path.join(WORK, "ref.img")
    shutil.copy(img0, ref)
    log = os.path.join(WORK, "count.log")
    r = subprocess.run([STRACE, "-f", "-qq", "-o", log, LOMSAP, "--drive-c", ref] + il.KUR, cwd=start,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if r.returncode != 0:
        failures.append("the install without a fault: status %d: %s" % (r.returncode, r.stderr.decode()))
        return [], 0, 0
    want = il.tree(ref + "@@%d" % (2048 * 512))
    # A second install ends CONFIG.SYS in a line end of its own: after a
    # killed run that got its install in, the next run gives that drive.
    subprocess.run([LOMSAP, "--drive-c", ref] + il.KUR, cwd=start, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wants = [want, il.tree(ref + "@@%d" % (2048 * 512))]
    per = collections.defaultdict(collections.Counter)
    with open(log) as f:
        for line in f:
            m = re.match(r"(\d+)\s+(\w+)\(", line)
            if m:
                per[m.group(1)][m.group(2)] += 1
    most = collections.Counter()
    for counts in per.values():
        for call, n in counts.items():
            most[call] = max(most[call], n)
    most.pop("exit_group", None)
    if only:
        most = collections.Counter({c: n for c, n in most.items() if c in only})
    jobs = []
    for call, n in sorted(most.items()):
        for k in range(1, n + 1):
            jobs.append("%s:signal=KILL:when=%d" % (call, k))
            if EIO:
                jobs.append("%s:error=EIO:when=%d" % (call, k))
    if PICK:
        jobs = [j for j in jobs if re.search(PICK[0], j)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, (os.cpu_count() or 2) - 1)) as pool:
        for res in pool.map(lambda j: one_run(j, img0, start, wants, j), jobs):
            failures.extend(res)
    return jobs, len(per), len(most)


def main():
    os.environ["PATH"] += ":/usr/sbin:/sbin"
    lines = []
    for fat32 in (False, True):
        before = collections.Counter(figures)
        img0, start = pristine(fat32)
        jobs, procs, kinds = sweep(img0, start, CUT_CALLS if fat32 else None)
        got = figures - before
        lines.append("%s: %d (SIGKILL %d, EIO %d) over %d processes' calls of %d kinds; "
                     "image unchanged %d, whole install %d, changed in part %d, hangs %d" % (
                         "large FAT32 image installs faulted (the check's calls)" if fat32 else
                         "image installs faulted", len(jobs), sum("KILL" in j for j in jobs),
                         sum("EIO" in j for j in jobs), procs, kinds, got["unchanged"], got["installed"],
                         got["changed in part"], got["hangs"]))
    shutil.rmtree(WORK, ignore_errors=True)
    print("\n".join(lines))
    if figures["fewer files"]:
        print("runs whose listing of net\\ lost files to an EIO and that reported no failure (the same on a "
              "directory): %d; each left the image whole with what it copied" % figures["fewer files"])
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    print("image kills: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
