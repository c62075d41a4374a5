#!/usr/bin/env python3
"""Drive C as a disk image file: lomsap --drive-c IMAGE.

- Images as users make them (FAT12 floppy, FAT16 and FAT32 super-floppies,
  MBR hard disks: the first FAT partition, one after a Linux partition,
  --partition N): the install gives the image's volume the same files as
  the same install on a directory, keeps a hidden system file's attributes,
  the image's owner, mode and holes, leaves fsck.fat -n clean and nothing
  beside the image; a second run finds everything in place.
- Drives laid out otherwise: empty; a C:\\NET with directories of its
  own, one of them empty, kept.
- Bad images: a clear message and status 2 (4: in use by another run),
  the image byte for byte as it was; also one that a real qemu holds open,
  where qemu is installed.
- Faults in a large FAT32 volume, near its start or far from it: the run
  refuses, as fsck.fat -n on the whole volume finds them.
- Runs that end without their changes (a failed step, a dry run, key input
  that runs out, a disk too full): the image as it was.
- The screen run: Enter on KUR, then Esc, installs.

usage: image_test.py PATH-OF-LOMSAP
"""
import fcntl
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imagelib as il  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
WORK = tempfile.mkdtemp(prefix="lomsap-image-test-")
failures = []


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def fail(case, what):
    failures.append("%s: %s" % (case, what))


# ------------------------------------------------------------ good images

def floppy(path, fat, kb):
    il.mkfs(path, kb, fat)
    return path


GOOD = [
    # (case, how the image is made -> volume name, extra options)
    ("FAT12 floppy 1440 KB", lambda p: floppy(p, 12, 1440), []),
    ("FAT16 super-floppy 32 MB", lambda p: floppy(p, 16, 32768), []),
    ("FAT32 super-floppy 64 MB", lambda p: floppy(p, 32, 65536), []),
    ("MBR FAT16, first partition", lambda p: il.partitioned(p, 32, 16), []),
    ("MBR FAT32 after a Linux partition", lambda p: il.partitioned(p, 64, 32, first_type=0x83), []),
    ("MBR FAT16, --partition 2", lambda p: il.partitioned(p, 32, 16, first_type=0x83), ["--partition", "2"]),
    ("MBR made by mpartition and mformat", None, []),
    ("MBR FAT32 of 143000 clusters (its check cut short)", lambda p: big_fat32(p), []),
]


def big_fat32(path):
    """A partitioned FAT32 image of 512-byte clusters, enough of them that
    the check after an install is made on a copy cut short."""
    il.mbr(path, 72 << 20, [(0x0C, 2048, (72 << 11) - 2048)])
    il.tool("mkfs.fat", "-F", "32", "-s", "1", "-n", "DRIVEC", "--offset", "2048", path,
            str(((72 << 11) - 2048) // 2))
    return "%s@@%d" % (path, 2048 * 512)


def mtools_hd(path):
    """A partitioned disk as the FreeDOS tests make it (mpartition, mformat)."""
    sys.path.insert(0, os.path.join(il.ROOT, "tests", "dos"))
    import dostest
    d = os.path.join(WORK, "empty")
    os.makedirs(d, exist_ok=True)
    return dostest.make_hd(path, d)


def directory_result(work):
    """The same install on a directory drive: {DOS path: bytes or None}."""
    c = os.path.join(work, "dir-c")
    os.makedirs(os.path.join(c, "DOS"))
    for n, data in (("CONFIG.SYS", il.CONFIG), ("AUTOEXEC.BAT", il.AUTOEXEC),
                    ("DOS/HIMEM.SYS", b"x" * 5000), ("KERNEL.SYS", b"k" * 3000)):
        with open(os.path.join(c, n), "wb") as f:
            f.write(data)
    r = il.lomsap(LOMSAP, c, il.start_dir(work), *il.KUR)
    if r.returncode != 0:
        raise RuntimeError("the install on a directory: status %d" % r.returncode)
    out = {}
    for dp, dns, fns in os.walk(c):
        for n in dns:
            out[os.path.relpath(os.path.join(dp, n), c).upper()] = None
        for n in fns:
            with open(os.path.join(dp, n), "rb") as f:
                out[os.path.relpath(os.path.join(dp, n), c).upper()] = f.read()
    return out


def good_images():
    want = directory_result(os.path.join(WORK, "dir"))
    for case, make, extra in GOOD:
        work = os.path.join(WORK, "good-%d" % len(os.listdir(WORK)))
        os.makedirs(work)
        img = os.path.join(work, "pc.img")
        vol = make(img) if make else mtools_hd(img)
        il.user_files(vol)
        os.chmod(img, 0o640)
        os.chown(img, 1234, 2345)
        blocks = os.stat(img).st_blocks
        start = il.start_dir(work)
        r = il.lomsap(LOMSAP, img, start, *(extra + il.KUR))
        if r.returncode != 0:
            fail(case, "status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
            continue
        got = il.tree(vol)
        files = {k: v[1] for k, v in got.items()}
        if files != want:
            diff = sorted(k for k in set(files) | set(want) if files.get(k) != want.get(k))
            fail(case, "drive C differs from the directory install's in " + ", ".join(diff))
        if got.get("KERNEL.SYS", ("",))[0] != "AHS":
            fail(case, "KERNEL.SYS has attributes %r, not AHS" % (got.get("KERNEL.SYS", ("?",))[0],))
        for k in ("CONFIG.SYS", "NET/NET.EXE", "TCP.BAT"):
            if "A" not in got.get(k, ("",))[0]:
                fail(case, k + " is not marked archive")
        st = os.stat(img)
        if (st.st_mode & 0o7777, st.st_uid, st.st_gid) != (0o640, 1234, 2345):
            fail(case, "mode, owner, group now %o %d %d" % (st.st_mode & 0o7777, st.st_uid, st.st_gid))
        if st.st_blocks > blocks + 2048:
            fail(case, "the image lost its holes: %d blocks, %d before" % (st.st_blocks, blocks))
        why = il.fsck(vol)
        if why:
            fail(case, "fsck.fat -n: " + why)
        if il.beside(img):
            fail(case, "left beside the image: %s" % il.beside(img))
        # A second run finds the client in place and changes nothing but
        # what an install on a directory changes a second time.
        r = il.lomsap(LOMSAP, img, start, *(extra + il.KUR))
        if r.returncode != 0 or b"C:\\NET\\NET.EXE: unchanged" not in r.stdout:
            fail(case, "the second run: status %d, %s" % (r.returncode, r.stdout[:300]))
        if il.fsck(vol):
            fail(case, "fsck.fat -n after the second run: " + il.fsck(vol))


# ------------------------------------------------------------- bad images

def bad(case, make, args, status, words, net=True):
    work = os.path.join(WORK, "bad-%d" % len(os.listdir(WORK)))
    os.makedirs(work)
    img = os.path.join(work, "pc.img")
    hold = make(img)
    before = digest(img)
    st = os.stat(img)
    r = il.lomsap(LOMSAP, img, il.start_dir(work, il.NET if net else None), *(args + il.KUR))
    err = r.stderr.decode(errors="replace")
    if r.returncode != status:
        fail(case, "status %d, not %d: %s" % (r.returncode, status, err))
    elif not all(w in err for w in words):
        fail(case, "the message does not say %r: %s" % (words, err))
    if digest(img) != before or os.stat(img).st_ino != st.st_ino:
        fail(case, "the image changed")
    if il.beside(img):
        fail(case, "left beside the image: %s" % il.beside(img))
    del hold


def truncate_to(path, size):
    with open(path, "ab") as f:
        f.truncate(size)


def with_user(vol):
    il.user_files(vol)
    return vol


def gpt(path):
    il.mbr(path, 8 << 20, [(0xEE, 1, (8 << 20) // 512 - 1)])


def flocked(path):
    floppy(path, 12, 1440)
    f = open(path, "rb")
    fcntl.flock(f, fcntl.LOCK_EX)
    return f


def ofd_locked(path):
    """An open file description lock on a byte past 100, as qemu takes on an
    image it has open."""
    floppy(path, 12, 1440)
    fd = os.open(path, os.O_RDWR)
    fcntl.fcntl(fd, getattr(fcntl, "F_OFD_SETLK", 37), struct.pack("hhqqi4x", fcntl.F_RDLCK, 0, 100, 1, 0))
    return fd


def full(path):
    """A small floppy with no room for the client."""
    floppy(path, 12, 160)
    il.user_files(path)
    out = il.tool("mdir", "-i", path, "::/").decode()
    free = int("".join(c for c in out.split("bytes free")[0].splitlines()[-1] if c.isdigit()))
    il.put(path, {"FILLER.BIN": b"\xf6" * (free - 2048)})


def read_only_config(path):
    floppy(path, 12, 1440)
    il.user_files(path)
    il.tool("mattrib", "-i", path, "+r", "::/CONFIG.SYS")


def bad_images():
    cases = [
        ("zeros, no file system", lambda p: truncate_to(p, 1 << 20), [], 2, ["no FAT file system"]),
        ("too small", lambda p: open(p, "wb").write(b"x" * 100), [], 2, ["too small"]),
        ("an ext2 partition only", lambda p: il.mbr(p, 8 << 20, [(0x83, 2048, 8192)]), [], 2,
         ["no FAT partition", "0x83"]),
        ("partition 3 missing", lambda p: il.partitioned(p, 32, 16), ["--partition", "3"], 2,
         ["no partition 3"]),
        ("partition 1 not FAT", lambda p: il.partitioned(p, 32, 16, 0x83), ["--partition", "1"], 2,
         ["not a FAT partition"]),
        ("partition 5", lambda p: il.partitioned(p, 32, 16), ["--partition", "5"], 2, ["1 to 4"]),
        ("--partition on a floppy", lambda p: floppy(p, 12, 1440), ["--partition", "1"], 2,
         ["no partition 1"]),
        ("GPT", gpt, [], 2, ["GPT"]),
        ("truncated floppy", lambda p: (floppy(p, 16, 32768), truncate_to(p, 8 << 20)), [], 2,
         ["truncated"]),
        ("truncated partition", lambda p: (il.partitioned(p, 32, 16), truncate_to(p, 16 << 20)), [], 2,
         ["truncated"]),
        ("FAT type, no file system", lambda p: il.mbr(p, 8 << 20, [(0x06, 2048, 8192)]), [], 2,
         ["without a FAT file system"]),
        ("no write bits", lambda p: (floppy(p, 12, 1440), os.chmod(p, 0o444)), [], 2, ["read-only"]),
        ("another run holds it", flocked, [], 4, ["in use by another run of lomsap"]),
        ("two names (a hard link)", lambda p: (floppy(p, 12, 1440), os.link(p, p + ".2")), [], 2,
         ["hard links"]),
        ("a running qemu holds it", ofd_locked, [], 2, ["in use by another program"]),
        # Runs whose changes do not reach the image.
        ("no net\\ (a step fails)", lambda p: with_user(floppy(p, 12, 1440)), [], 1,
         ["nothing was written into it"]),
        ("a read-only CONFIG.SYS (a step fails)", read_only_config, [], 1,
         ["nothing was written into it"]),
        ("a full disk", full, [], 1, ["nothing was written into it", "there is no room in it for ",
                                      "C:\\NET\\DELAY.EXE", "bytes are free"]),
        ("a dry run", lambda p: with_user(floppy(p, 12, 1440)), ["--dry-run"], 0, []),
    ]
    for case, make, args, status, words in cases:
        bad(case, make, args, status, words, net="no net" not in case)
    # A directory with --partition is a usage error.
    d = os.path.join(WORK, "plain")
    os.makedirs(d)
    r = il.lomsap(LOMSAP, d, d, "--partition", "1")
    if r.returncode != 2 or b"needs a disk image" not in r.stderr:
        fail("--partition on a directory", "status %d: %s" % (r.returncode, r.stderr))


def running_qemu():
    """A real qemu (stopped at its first instruction) with the image open."""
    qemu = shutil.which("qemu-system-i386")
    if not qemu:
        return
    work = os.path.join(WORK, "qemu")
    os.makedirs(work)
    img = os.path.join(work, "pc.img")
    floppy(img, 12, 1440)
    before = digest(img)
    q = subprocess.Popen([qemu, "-drive", "file=%s,format=raw" % img, "-S", "-display", "none",
                          "-monitor", "none", "-serial", "none", "-nodefaults"],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Until qemu has the image open and locked.
        fd = os.open(img, os.O_RDONLY)
        want = struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0)
        for _ in range(100):
            got = fcntl.fcntl(fd, getattr(fcntl, "F_OFD_GETLK", 36), want)
            if struct.unpack("hhqqi4x", got)[0] != fcntl.F_UNLCK:
                break
            time.sleep(0.05)
        os.close(fd)
        r = il.lomsap(LOMSAP, img, il.start_dir(work), *il.KUR)
        if r.returncode != 2 or b"in use by another program" not in r.stderr:
            fail("a running qemu", "status %d: %s" % (r.returncode, r.stderr))
        elif digest(img) != before:
            fail("a running qemu", "the image changed")
    finally:
        q.kill()
        q.wait()


def plant(path, what):
    """A fault written into big_fat32's volume: a lost cluster in the part
    of the volume a cut-short check keeps or past it, the second table
    differing past it, a wrong free count, a file starting past it."""
    with open(path, "r+b") as f:
        base = 2048 * 512
        f.seek(base)
        b = f.read(512)
        bps, spc, res, nf = struct.unpack_from("<HBHB", b, 11)
        fatsz, root = struct.unpack_from("<II", b, 36)[0], struct.unpack_from("<I", b, 44)[0]
        fsi = struct.unpack_from("<H", b, 48)[0]

        def entry(k, cl, v):
            f.seek(base + (res + k * fatsz) * bps + 4 * cl)
            f.write(struct.pack("<I", v))
        if what in ("lost", "lost far"):
            cl = 70000 if what == "lost" else 140000
            entry(0, cl, 0x0FFFFFFF)
            entry(1, cl, 0x0FFFFFFF)
        elif what == "second table":
            entry(1, 120000, 0x0FFFFFFF)
        elif what == "free count":
            f.seek(base + fsi * bps + 488)
            v = struct.unpack("<I", f.read(4))[0]
            f.seek(base + fsi * bps + 488)
            f.write(struct.pack("<I", v - 3))
        else:
            # C:\DOS\HIMEM.SYS (the run copies nothing out of C:\DOS).
            def cluster(n):
                return base + (res + nf * fatsz + (n - 2) * spc) * bps
            f.seek(cluster(root))
            d = f.read(spc * bps)
            i = d.index(b"DOS        ")
            dos = struct.unpack_from("<H", d, i + 20)[0] << 16 | struct.unpack_from("<H", d, i + 26)[0]
            at = cluster(dos)
            f.seek(at)
            d = f.read(spc * bps)
            i = d.index(b"HIMEM   SYS")
            f.seek(at + i + 20)
            f.write(struct.pack("<H", 120000 >> 16))
            f.seek(at + i + 26)
            f.write(struct.pack("<H", 120000 & 0xFFFF))


def big_faults():
    """Faults in a large FAT32 volume, near its start or far from it, are
    found as fsck.fat finds them on the whole volume: nothing is written."""
    for what, words in (("lost", "Reclaimed"), ("lost far", "Reclaimed"), ("second table", "FATs differ"),
                        ("free count", "Free cluster summary wrong"), ("start past the cut", "HIMEM.SYS")):
        bad("large FAT32, " + what, lambda p: (il.user_files(big_fat32(p)), plant(p, what)), [], 1,
            ["nothing was written into it", "fsck.fat -n finds faults in it as it is", words])


def layouts():
    r"""Drives C laid out otherwise: nothing at all on it; a C:\NET with a
    file in a directory of its own and an empty directory, kept; a C:\NET
    holding only an empty directory."""
    cases = (("an empty drive", {}, []),
             ("C:\\NET with NET\\SUB\\A.TXT and an empty NET\\E", {"NET/SUB/A.TXT": b"a", "NET/B.TXT": b"b"},
              ["NET", "NET/SUB", "NET/E"]),
             ("C:\\NET holding only an empty directory", {}, ["NET", "NET/E"]))
    for case, files, dirs in cases:
        work = os.path.join(WORK, "layout-%d" % len(os.listdir(WORK)))
        os.makedirs(work)
        img = os.path.join(work, "pc.img")
        vol = floppy(img, 12, 1440)
        il.put(vol, files, dirs=dirs)
        r = il.lomsap(LOMSAP, img, il.start_dir(work), *il.KUR)
        if r.returncode != 0:
            fail(case, "status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
            continue
        got = il.tree(vol)
        for k, data in files.items():
            if got.get(k, ("", None))[1] != data:
                fail(case, k + " is not kept")
        for k in dirs + ["NET/NET.EXE", "CONFIG.SYS", "TCP.BAT"]:
            if k not in got:
                fail(case, k + " is missing")
        if il.fsck(vol):
            fail(case, "fsck.fat -n: " + il.fsck(vol))


def over_a_client():
    """An install over a client in C:\\NET whose NET.EXE has a namesake in
    C:\\, and a read-only, hidden file in C:\\NET that the install leaves."""
    case = "over a client, with C:\\NET.EXE beside C:\\NET"
    work = os.path.join(WORK, "over")
    os.makedirs(work)
    img = os.path.join(work, "pc.img")
    vol = with_user(floppy(img, 16, 32768))
    old = {"NET/" + n: b"old " + n.encode() for n in os.listdir(il.NET)}
    il.put(vol, dict(old, **{"NET.EXE": b"the root's own", "NET/KEEP.TXT": b"keep"}), dirs=["NET"])
    il.tool("mattrib", "-i", vol, "+r", "+h", "::/NET/KEEP.TXT")
    r = il.lomsap(LOMSAP, img, il.start_dir(work), *il.KUR)
    got = il.tree(vol)
    if r.returncode != 0:
        fail(case, "status %d: %s" % (r.returncode, r.stderr))
        return
    for n in os.listdir(il.NET):
        if n != "SYSTEM.INI" and got.get("NET/" + n, ("", b""))[1] != open(os.path.join(il.NET, n), "rb").read():
            fail(case, "NET/%s is not the client's" % n)
    if got.get("NET.EXE") != ("A", b"the root's own"):
        fail(case, "C:\\NET.EXE is now %r" % (got.get("NET.EXE"),))
    if got.get("NET/KEEP.TXT") != ("AHR", b"keep"):
        fail(case, "C:\\NET\\KEEP.TXT is now %r" % (got.get("NET/KEEP.TXT"),))
    if il.fsck(vol):
        fail(case, "fsck.fat -n: " + il.fsck(vol))


def screen_runs():
    for case, keys, status, installed in (("Enter on KUR, then Esc", b"\r\x1b", 0, True),
                                          ("key input that runs out", b"\r", 3, False)):
        work = os.path.join(WORK, "screen-%d" % len(os.listdir(WORK)))
        os.makedirs(work)
        img = os.path.join(work, "pc.img")
        vol = with_user(il.partitioned(img, 32, 16))
        before = digest(img)
        r = il.lomsap(LOMSAP, img, il.start_dir(work), keys=keys)
        if r.returncode != status:
            fail(case, "status %d, not %d: %s" % (r.returncode, status, r.stderr))
        has = b"IFSHLP" in (il.tree(vol).get("CONFIG.SYS", ("", b""))[1] or b"")
        if has != installed or (not installed and digest(img) != before):
            fail(case, "the image %s" % ("lacks the install" if installed else "changed"))
        if il.beside(img):
            fail(case, "left beside the image: %s" % il.beside(img))


def main():
    for t in ("mcopy", "mkfs.fat", "fsck.fat"):
        if not shutil.which(t) and not os.path.exists("/usr/sbin/" + t) and not os.path.exists("/sbin/" + t):
            print("FAILED: %s is not installed (mtools, dosfstools)" % t)
            return 1
    os.environ["PATH"] += ":/usr/sbin:/sbin"
    good_images()
    bad_images()
    big_faults()
    layouts()
    running_qemu()
    over_a_client()
    screen_runs()
    shutil.rmtree(WORK, ignore_errors=True)
    n = len(GOOD)
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    print("images installed: %d kinds; bad images and runs without their changes: image unchanged" % n)
    print("disk images: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
