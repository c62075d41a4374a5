#!/usr/bin/env python3
"""Drive C as a disk image: what `--install` into the image file costs.

1. A client of 20 files of about 700 KB (the template's programs and
   settings file, and filler programs) installed into a partitioned 32 MB
   FAT16 image and a partitioned 2 GB FAT32 image (sparse, as qemu-img
   makes them): `lomsap --drive-c IMAGE --install` against the mtools round
   trip by hand (mcopy the four files and NET out, install on the
   directory, mcopy them back) and against the same install on a directory;
   paired runs, medians.
2. The cost against the image's size, 32 MB to 2 GB FAT32: on the
   benchmark's own file system (a copy of the image's data where it cannot
   share blocks), and on an xfs file system in a loop image, where the
   working copy shares the image's blocks (FICLONE; needs root, mkfs.xfs
   and a loop device, else left out).

usage: bench/image.py PATH-OF-LOMSAP [RUNS]     (BENCH_DIR: where it works,
       default /var/tmp)
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "image"))
import imagelib as il  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
BASE = os.environ.get("BENCH_DIR", "/var/tmp")
os.environ["PATH"] += ":/usr/sbin:/sbin"
ENV = il.ENV


def client(d):
    """net/: the template's 10 files and 10 filler programs, about 700 KB."""
    net = os.path.join(d, "net")
    shutil.copytree(il.NET, net)
    for i in range(10):
        with open(os.path.join(net, "FILL%02d.EXE" % i), "wb") as f:
            f.write(os.urandom(70000))
    return sum(os.path.getsize(os.path.join(net, n)) for n in os.listdir(net)), len(os.listdir(net))


def make_image(path, mb, fat):
    vol = il.partitioned(path, mb, fat)
    il.user_files(vol)
    return vol


def timed(argv, cwd):
    t = time.perf_counter()
    p = subprocess.run(argv, cwd=cwd, env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    if p.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (argv[0], p.returncode, p.stderr.decode(errors="replace")))
    return time.perf_counter() - t


def fresh(src, dst):
    subprocess.run(["cp", "--reflink=auto", "--sparse=always", src, dst], check=True)
    subprocess.run(["sync", "-f", dst], check=False)


def by_image(img, start):
    return timed([LOMSAP, "--drive-c", img] + il.KUR, start)


def by_hand(img, start, work):
    """The round trip a user makes with mtools: the four files and NET out,
    the install on the directory, the four files and NET back."""
    vol = img + "@@%d" % (2048 * 512)
    c = os.path.join(work, "hand-c")
    shutil.rmtree(c, ignore_errors=True)
    os.makedirs(c)
    t = time.perf_counter()
    names = [n for n in ("CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT")
             if subprocess.run(["mdir", "-b", "-i", vol, "::/" + n], env=ENV,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0]
    il.tool("mcopy", "-n", "-m", "-i", vol, *["::/" + n for n in names], c + "/")
    if subprocess.run(["mdir", "-b", "-i", vol, "::/NET"], env=ENV, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode == 0:
        il.tool("mcopy", "-s", "-n", "-m", "-i", vol, "::/NET", c + "/")
    timed([LOMSAP, "--drive-c", c] + il.KUR, start)
    back = [os.path.join(c, n) for n in ("CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT")
            if os.path.exists(os.path.join(c, n))]
    il.tool("mcopy", "-o", "-m", "-i", vol, *back, "::/")
    il.tool("mcopy", "-s", "-o", "-m", "-i", vol, os.path.join(c, "NET"), "::/")
    subprocess.run(["sync", "-f", img], check=False)
    return time.perf_counter() - t


def by_directory(work, start):
    c = os.path.join(work, "dir-c")
    shutil.rmtree(c, ignore_errors=True)
    os.makedirs(os.path.join(c, "DOS"))
    for n, data in (("CONFIG.SYS", il.CONFIG), ("AUTOEXEC.BAT", il.AUTOEXEC),
                    ("DOS/HIMEM.SYS", b"x" * 5000), ("KERNEL.SYS", b"k" * 3000)):
        with open(os.path.join(c, n), "wb") as f:
            f.write(data)
    return timed([LOMSAP, "--drive-c", c] + il.KUR, start)


def paired(work, start, mb):
    pristine = os.path.join(work, "pristine-%d.img" % mb)
    make_image(pristine, mb, 16 if mb <= 32 else 32)
    img = os.path.join(work, "pc.img")
    t = {"image": [], "hand": [], "dir": []}
    for _ in range(RUNS):
        fresh(pristine, img)
        t["image"].append(by_image(img, start))
        fresh(pristine, img)
        t["hand"].append(by_hand(img, start, work))
        t["dir"].append(by_directory(work, start))
    os.unlink(pristine)
    m = {k: statistics.median(v) for k, v in t.items()}
    return m


def scaling(work, start, label):
    out = []
    img = os.path.join(work, "pc.img")
    for mb in (32, 128, 512, 2048):
        pristine = os.path.join(work, "pristine-%d.img" % mb)
        make_image(pristine, mb, 32 if mb > 32 else 16)
        ts = []
        for _ in range(RUNS):
            fresh(pristine, img)
            ts.append(by_image(img, start))
        used = os.stat(pristine).st_blocks * 512
        out.append("%s: %5d MB image (%.1f MB of data): --install %.3f s" % (
            label, mb, used / 1e6, statistics.median(ts)))
        os.unlink(pristine)
        print(out[-1], flush=True)
    return out


def xfs_dir(work):
    """An xfs file system in a loop image, mounted below work; None when it
    cannot be had."""
    if os.geteuid() != 0 or not shutil.which("mkfs.xfs"):
        return None, "needs root and mkfs.xfs (xfsprogs)"
    loop = os.path.join(work, "xfs.img")
    with open(loop, "wb") as f:
        f.truncate(8 << 30)
    if subprocess.run(["mkfs.xfs", "-q", "-m", "reflink=1", loop]).returncode != 0:
        return None, "mkfs.xfs failed"
    mnt = os.path.join(work, "xfs")
    os.makedirs(mnt)
    if subprocess.run(["mount", "-o", "loop", loop, mnt], stderr=subprocess.PIPE).returncode != 0:
        return None, "no loop mount here"
    return mnt, None


def main():
    work = tempfile.mkdtemp(prefix="lomsap-bench-image-", dir=BASE)
    try:
        start = os.path.join(work, "start")
        os.makedirs(start)
        size, n = client(start)
        print("client: %d files, %d KB; %d paired runs, medians" % (n, size // 1024, RUNS))
        for mb, what in ((32, "32 MB FAT16"), (2048, "2 GB FAT32")):
            m = paired(work, start, mb)
            print("%s: --install into the image %.3f s, mtools round trip by hand %.3f s: %.2fx "
                  "(goal <= 1.0x); on a directory %.3f s: %.2fx" % (
                      what, m["image"], m["hand"], m["image"] / m["hand"], m["dir"],
                      m["image"] / m["dir"]), flush=True)
        scaling(work, start, "on %s" % subprocess.run(
            ["stat", "-f", "-c", "%T", work], stdout=subprocess.PIPE).stdout.decode().strip())
        mnt, why = xfs_dir(work)
        if mnt:
            try:
                xs = os.path.join(mnt, "start")
                shutil.copytree(start, xs)
                scaling(mnt, xs, "on xfs (reflink)")
            finally:
                subprocess.run(["umount", mnt])
        else:
            print("on xfs (reflink): left out: %s" % why)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
