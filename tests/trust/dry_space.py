"""The dry run against the real run at every free space where the outcome
of an install changes: ext4 of 1 KiB blocks as a user and as root (whose
free space ext4 cuts by the clusters it keeps even from root), a tmpfs,
each for a fresh install and for one over an installed client whose
files are larger than the new ones, with a file of 100 KiB in net\\.

At each point the dry run runs first, then the real run on the same drive.
A step line of the dry run may differ from the real run's only where it is
hedged (" (if the disk still has room)"); a hedge stands only where the
space is tight: no line is hedged on a drive with room for the whole
install twice over. Prints, for each sweep, the points tried, those
mispredicted and the hedged lines on such a drive; fails on any of either
(but for root on ext4 where /sys/fs/ext4 is hidden, which is only told).

Usage: dry_space.py LOMSAP SOURCE_DIR [--only NAME]   (needs root: loop
mounts; the user sweeps run as nobody through setpriv)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HEDGE = " (if the disk still has room)"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


# The program where /sys/fs/ext4 tells nothing (a private mount namespace
# with an empty directory over it).
HIDDEN = ["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /sys/fs/ext4 && exec "$@"', "--"]


def run(lomsap, c, start, args, user, hidden=False):
    r = subprocess.run((NOBODY if user else []) + (HIDDEN if hidden else []) + [lomsap, "--drive-c", c] + args,
                       cwd=start,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                       env=dict(os.environ, TMPDIR="/tmp"))
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def steps(out):
    """The step lines of a run's output, up to a dry run's diff."""
    lines = []
    for line in out.split("\n"):
        if line.startswith("--- ") or line.startswith("diff --git "):
            break
        if line and not line.startswith("Dry run:") and not line.startswith("drive C:"):
            lines.append(line)
    return lines


def ext4_reserved(mnt):
    dev = os.stat(mnt).st_dev
    name = os.path.basename(os.readlink("/sys/dev/block/%d:%d" % (os.major(dev), os.minor(dev))))
    with open("/sys/fs/ext4/%s/reserved_clusters" % name) as f:
        return int(f.read())


def free_of(mnt, user, resv):
    st = os.statvfs(mnt)
    return (st.f_bavail if user else st.f_bfree - resv) * st.f_frsize


class Drive:
    """A small file system mounted at mnt, with a filler file that sets its
    free space."""

    def __init__(self, work, kind):
        self.mnt = os.path.join(work, "c")
        os.mkdir(self.mnt)
        self.kind = kind
        if kind == "ext4":
            img = os.path.join(work, "ext4.img")
            subprocess.run(["truncate", "-s", "3M", img], check=True)
            # No journal: the blocks a removal frees are free at once.
            subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "1024", "-O", "^has_journal", img], check=True)
            subprocess.run(["mount", "-o", "loop", img, self.mnt], check=True)
            self.resv = ext4_reserved(self.mnt)
        else:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", self.mnt], check=True)
            self.resv = 0
        os.chmod(self.mnt, 0o777)
        self.fill = os.path.join(self.mnt, "FILL")

    def close(self):
        subprocess.run(["umount", "-l", self.mnt])

    def load(self, state, user):
        """Drive C as state holds it, the filler empty."""
        if os.path.exists(self.fill):
            os.truncate(self.fill, 0)
        for n in os.listdir(self.mnt):
            p = os.path.join(self.mnt, n)
            if n in ("FILL", "lost+found"):
                continue
            if os.path.isdir(p) and not os.path.islink(p):
                shutil.rmtree(p)
            else:
                os.remove(p)
        shutil.copytree(state, self.mnt, symlinks=True, dirs_exist_ok=True)
        os.chmod(self.mnt, 0o777)
        if user:
            for d, dirs, files in os.walk(self.mnt):
                for n in dirs + files:
                    if n != "lost+found":
                        os.lchown(os.path.join(d, n), 65534, 65534)

    def set_free(self, want, user):
        """Grows or cuts the filler until the process has want bytes free;
        the free space reached (a block of an extent tree may make a point
        unreachable)."""
        fd = os.open(self.fill, os.O_RDWR | os.O_CREAT, 0o644)
        try:
            for _ in range(8):
                # Written out first: a block that writeback allocates later
                # (an extent tree's) would move the point.
                os.sync()
                now = free_of(self.mnt, user, self.resv)
                if now == want:
                    break
                size = os.fstat(fd).st_size
                if now > want:
                    try:
                        os.posix_fallocate(fd, size, now - want)
                    except OSError:
                        os.ftruncate(fd, size)
                else:
                    os.ftruncate(fd, max(0, size - (want - now)))
        finally:
            os.close(fd)
        os.sync()
        return free_of(self.mnt, user, self.resv)


def make_states(lomsap, source, work):
    """The start directory (net\\ with a file of 100 KiB), drive C fresh, and
    drive C with a client installed whose files are larger than net\\'s."""
    start = os.path.join(work, "start")
    shutil.copytree(os.path.join(source, "demo", "net"), os.path.join(start, "net"))
    with open(os.path.join(start, "net", "BIG.DAT"), "wb") as f:
        f.write(bytes(range(256)) * 400)
    os.chmod(start, 0o755)
    fresh = os.path.join(work, "fresh")
    shutil.copytree(os.path.join(source, "demo", "c"), fresh)
    again = os.path.join(work, "again")
    shutil.copytree(fresh, again)
    status, out, err = run(lomsap, again, start, ["--install"], False)
    assert status == 0, out + err
    # The first copy gives back more than it takes.
    for n, size in (("BIG.DAT", 200000), ("NET.EXE", 36000)):
        with open(os.path.join(again, "NET", n), "wb") as f:
            f.write(b"OLD" * (size // 3))
    return start, fresh, again


def sweep(lomsap, drive, start, state, user, step, args, hidden=False):
    """Every step bytes of free space from none to past twice what the
    install takes."""
    drive.load(state, user)
    top = drive.set_free(10 ** 9, user)
    status, out, err = run(lomsap, drive.mnt, start, args, user)
    need = top - drive.set_free(10 ** 9, user)
    assert status == 0, (status, out, err)
    # At its peak an install over a client holds the old files and the new
    # copies at once: the range covers all of net\ and the four files.
    net = os.path.join(start, "net")
    need = max(need, sum(os.path.getsize(os.path.join(net, n)) for n in os.listdir(net)) + 16384)
    points = wrong = loose = 0
    examples = []
    reached = set()
    for want in list(range(0, int(need * 1.3), step)) + list(range(2 * need, 2 * need + 8 * step, step)):
        drive.load(state, user)
        free = drive.set_free(want, user)
        if free in reached:
            continue
        reached.add(free)
        points += 1
        ds, dout, derr = run(lomsap, drive.mnt, start, args + ["--dry-run"], user, hidden)
        rs, rout, rerr = run(lomsap, drive.mnt, start, args, user)
        dl, rl = steps(dout), steps(rout)
        hedged = [l.endswith(HEDGE) for l in dl]
        bare = [l[:-len(HEDGE)] if h else l for l, h in zip(dl, hedged)]
        bad = len(bare) != len(rl) or any(a != b and not h for a, b, h in zip(bare, rl, hedged))
        if not bad and ds != rs:
            bad = all(a == b for a, b in zip(bare, rl))
        if free >= 2 * need:
            loose += sum(hedged)
        if bad:
            wrong += 1
            if len(examples) < 3:
                examples.append("%d bytes free: dry %d\n  %s\nreal %d\n  %s\n%s" % (
                    free, ds, "\n  ".join(dl), rs, "\n  ".join(rl), derr))
    return points, wrong, loose, need, examples


def main():
    lomsap, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    only = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--only" else None
    if os.geteuid() != 0:
        print("not tried: the sweeps mount file systems (they need root)")
        return 0
    work = tempfile.mkdtemp(prefix="lomsap-dryspace-")
    os.chmod(work, 0o755)
    failed = False
    try:
        start, fresh, again = make_states(lomsap, source, work)
        # Root where ext4 does not tell the clusters it keeps: as many as it
        # may keep are free only maybe.
        for kind, step, hidden in (("ext4", 1024, False), ("tmpfs", 4096, False), ("ext4", 1024, True)):
            for user in (True, False) if not hidden else (False,):
                for label, state in (("fresh", fresh), ("again", again)):
                    name = "%s %s %s%s" % (kind, "user" if user else "root", label, ", reserve untold" if hidden else "")
                    if only and only not in name:
                        continue
                    sub = os.path.join(work, name.replace(" ", "-").replace(",", ""))
                    os.mkdir(sub)
                    drive = Drive(sub, kind)
                    try:
                        args = ["--install", "--computer-name", "PC07"]
                        points, wrong, loose, need, examples = sweep(lomsap, drive, start, state, user,
                                                                     step, args, hidden)
                    finally:
                        drive.close()
                    print("%-32s %4d points (install takes %d bytes at most): %d mispredicted, "
                          "%d hedged with room for it twice" % (name, points, need, wrong, loose), flush=True)
                    for e in examples:
                        print(e)
                    # Where ext4 does not tell, whether C:\\NET can be made
                    # with less than a block surely free is not known, and its
                    # step line cannot carry a hedge: that sweep is told, not
                    # judged.
                    failed |= (wrong > 0 and not hidden) or loose > 0
    finally:
        subprocess.run(["umount", "-l"] + [os.path.join(d, "c") for d in
                                           [os.path.join(work, n) for n in os.listdir(work)]
                                           if os.path.ismount(os.path.join(d, "c"))],
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
