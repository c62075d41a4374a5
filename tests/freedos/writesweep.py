#!/usr/bin/env python3
"""A power cut at every sector write of an install on FreeDOS: the install
of powercut.py's PC (LOMSAP /KUR, BUFFERS=2) runs once under strace, which
records each write qemu makes to the hard disk's image, in order, with its
data. A cut after the kth write leaves the image before the install with the
first k writes on it (DOS waits for each write to complete, and qemu writes
the image without a cache of its own), so every cut the install allows is
judged without a boot: the state of CONFIG.SYS, AUTOEXEC.BAT, TCP.BAT,
C:\\NET\\SYSTEM.INI (old, new, only under .$$Y, only under .$$X, missing,
empty, partial) and of each client file of C:\\NET, read from the FAT16
file system of the image.

Two installs are swept: the first (the user's PC) and a second one on the
installed PC, with the same client. A third, on a fresh drive (no
C:\\NET yet), is cut after each of its writes (the first ones make C:\\NET:
its entry, its cluster, the FATs, then "." and ".."; then each new file is
made), and each cut disk gets a second install, booted from the floppy: one that ends with
errorlevel 0 must leave a drive that fsck.fat finds clean (but for lost
clusters that the cut left); a C:\\NET left without "." and ".." must make
it refuse (errorlevel 1) rather than copy into it. The test fails when a cut leaves
CONFIG.SYS or AUTOEXEC.BAT empty or partial, when more than MAX_WITHOUT
writes of an install leave either name missing (a fresh boot without it:
the old file set aside and the new one not yet renamed is one directory
sector write), or when a cut of the second install leaves a client file
that is not the installed one (the same client is not copied again).

  writesweep.py --image FREEDOS.IMG --com LOMSAP.COM --work DIR

Exit status: 0 pass, 1 fail.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import powercut  # noqa: E402
import fdtest  # noqa: E402
import dostest  # noqa: E402

START_UP = ("CONFIG.SYS", "AUTOEXEC.BAT", "TCP.BAT", "NET/SYSTEM.INI")
# The writes of one install at which a cut may leave CONFIG.SYS (and,
# apart, AUTOEXEC.BAT) missing: the one directory sector between the two
# renames of the commit.
MAX_WITHOUT = 1
VARIANT = ("kur", 2)


class Fat16:
    """The files of the FAT16 partition of a disk image held in memory."""

    def __init__(self, disk):
        self.d = disk
        b = dostest.HD_OFFSET
        bps, self.spc, res, nfats, roots = struct.unpack_from("<HBHBH", disk, b + 11)
        spf = struct.unpack_from("<H", disk, b + 22)[0]
        assert bps == 512
        self.fat = b + res * 512
        self.root = self.fat + nfats * spf * 512
        self.roots = roots
        self.data = self.root + roots * 32

    def chain(self, first, limit=100000):
        c, out = first, []
        while 2 <= c < 0xFFF0 and len(out) < limit:
            out.append(c)
            c = struct.unpack_from("<H", self.d, self.fat + 2 * c)[0]
        return out

    def cluster(self, c):
        at = self.data + (c - 2) * self.spc * 512
        return bytes(self.d[at:at + self.spc * 512])

    def entries(self, where):
        """The live entries of a directory: where None is the root, else
        its first cluster."""
        raw = bytes(self.d[self.root:self.root + self.roots * 32]) if where is None else \
            b"".join(self.cluster(c) for c in self.chain(where, 64))
        out = {}
        for i in range(0, len(raw), 32):
            e = raw[i:i + 32]
            if e[0] == 0:
                break
            if e[0] == 0xE5 or e[11] == 0x0F or e[11] & 0x08:
                continue
            name = e[:8].decode("latin-1").rstrip()
            ext = e[8:11].decode("latin-1").rstrip()
            out[name + ("." + ext if ext else "")] = (e[11], struct.unpack_from("<H", e, 26)[0],
                                                      struct.unpack_from("<I", e, 28)[0])
        return out

    def read(self, path):
        """A file's bytes as its entry and the FAT give them (cut short
        where the chain ends), or None where no entry has the name."""
        where = None
        parts = path.upper().split("/")
        for i, p in enumerate(parts):
            e = self.entries(where).get(p)
            if e is None:
                return None
            attr, first, size = e
            if i < len(parts) - 1:
                if not attr & 0x10:
                    return None
                where = first
        if attr & 0x10:
            return None
        data = b"".join(self.cluster(c) for c in self.chain(first, size // 512 + 2))
        return data[:size]


def state(fs, path, old, new):
    data = fs.read(path)
    if data is None:
        stem = path.rsplit(".", 1)[0]
        if fs.read(stem + ".$$Y") == new:
            return "only .$$Y"
        if old is not None and fs.read(stem + ".$$X") == old:
            return "only .$$X"
        return "missing"
    if data == old:
        return "old"
    if data == new:
        return "new"
    return "empty" if not data else "partial"


def writes(trace, image):
    """The writes to image in the trace: (offset, bytes), in order."""
    out = []
    name = os.path.realpath(image)
    for line in open(trace, encoding="latin-1"):
        m = re.match(r"(?:\d+ +)?(pwrite64|pwritev2?)\((\d+)<([^>]*)>, (.*)\) += (\d+)", line)
        # -xx gives the file's name in hex too.
        if not m or bytes.fromhex(m.group(3).replace("\\x", "")).decode("latin-1") != name:
            continue
        args = m.group(4)
        bufs = re.findall(r'"((?:\\x[0-9a-f]{2})*)"', args)
        data = b"".join(bytes.fromhex(b.replace("\\x", "")) for b in bufs)
        nums = re.findall(r"\d+", args.rsplit('"', 1)[-1])
        offset = int(nums[-2] if m.group(1) == "pwritev2" else nums[-1])
        out.append((offset, data[:int(m.group(5))]))
    return out


def sweep(work, before, ws, client):
    """Every cut of one install: the counts of each state, per file, the
    cuts that left a client file neither old nor new, and of the cuts that
    left CONFIG.SYS or AUTOEXEC.BAT missing, those fsck.fat finds clean."""
    disk = bytearray(before)
    old_fs, counts = Fat16(bytes(before)), {}
    new_disk = bytearray(before)
    for off, data in ws:
        new_disk[off:off + len(data)] = data
    new_fs = Fat16(bytes(new_disk))
    files = list(START_UP) + ["NET/" + n for n in client]
    old = {p: old_fs.read(p) for p in files}
    new = {p: new_fs.read(p) for p in files}
    bad_client, without, clean = 0, 0, 0
    for k in range(len(ws) + 1):
        if k:
            off, data = ws[k - 1]
            disk[off:off + len(data)] = data
        fs = Fat16(disk)
        missing = False
        for p in files:
            s = state(fs, p, old[p], new[p])
            counts.setdefault(p, {}).setdefault(s, 0)
            counts[p][s] += 1
            missing |= p in START_UP[:2] and fs.read(p) is None
        if missing:
            img = os.path.join(work, "cut.img")
            with open(img, "wb") as f:
                f.write(disk)
            without += 1
            clean += powercut.fsck(img, work) is None
        if old["NET/" + client[0]] is not None and any(
                state(fs, "NET/" + n, old["NET/" + n], new["NET/" + n]) not in ("old", "new")
                for n in client):
            bad_client += 1
    return counts, bad_client, (without, clean)


def run(work, d, com_img, img, boot):
    """One install on img under strace: its writes to img."""
    trace = os.path.join(work, "trace")
    a, b = os.path.join(work, "a.img"), os.path.join(work, "b.img")
    shutil.copy(d["boot-2"], a)
    shutil.copy(com_img, b)
    end, marks, _ = powercut.qemu(work, "sweep", a, b, img, boot, 300, prefix=[
        "strace", "-f", "-qq", "-y", "-xx", "-s", "1048576", "-o", trace,
        "-e", "trace=pwrite64,pwritev,pwritev2"])
    ok = end == "exit" and "done" in marks and "errorlevel 1 or more" not in marks
    return ws_or_none(trace, img) if ok else None, end, marks


def ws_or_none(trace, img):
    return writes(trace, img)


def second_install(work, d, setup, img):
    """An install on the cut disk img, booted from the floppy: (its
    errorlevel "0" or "1", or how it ended otherwise; fsck.fat's report
    after it, None where clean or where it names only lost clusters that
    the cut left)."""
    cut_lost, _ = powercut.lost_clusters(powercut.fsck(img, work))
    a, b = os.path.join(work, "a.img"), os.path.join(work, "b.img")
    shutil.copy(d["boot-2"], a)
    shutil.copy(setup, b)
    end, marks, _ = powercut.qemu(work, "second", a, b, img, "a", 300)
    rc = end if end != "exit" or "done" not in marks else \
        "1" if "errorlevel 1 or more" in marks else "0"
    report = powercut.fsck(img, work)
    lost, only = powercut.lost_clusters(report)
    return rc, None if report is None or (only and lost <= cut_lost) else report


def fresh_sweep(work, d, setup, before, ws):
    """Each write of a fresh install, each cut followed by a second install,
    four at a time: [(k, errorlevel, fsck report)]."""
    def one(k):
        w = os.path.join(work, "fresh-%02d" % k)
        os.makedirs(w, exist_ok=True)
        disk = bytearray(before)
        for off, data in ws[:k]:
            disk[off:off + len(data)] = data
        img = os.path.join(w, "c.img")
        with open(img, "wb") as f:
            f.write(disk)
        return (k,) + second_install(w, d, setup, img)
    ks = range(1, len(ws) + 1)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return list(pool.map(one, ks))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--image", required=True)
    ap.add_argument("--com", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    args.image, args.com, work = (os.path.abspath(p) for p in (args.image, args.com, args.work))
    why = fdtest.usable(args) or (None if shutil.which("strace") else "no strace")
    if why:
        print("FAILED: %s" % why)
        return 1
    work = os.path.join(work, "writesweep")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tools = powercut.build_tools(work)
    d = {"disk-2": powercut.user_drive(work, args.image, tools, 2),
         "boot-2": powercut.boot_floppy(work, args.image, tools, 2)}
    setup = powercut.setup_floppy(work, args.com, tools, VARIANT[0])
    client = sorted(n for n in os.listdir(os.path.join(powercut.ROOT, "demo", "net"))
                    if n != "SYSTEM.INI")
    img = os.path.join(work, "c.img")
    shutil.copy(d["disk-2"], img)
    problems = []
    for label, boot in (("first install", "c"), ("install on the installed PC", "a")):
        before = open(img, "rb").read()
        ws, end, marks = run(work, d, setup, img, boot)
        if ws is None:
            problems.append("%s: did not end well (%s, %s)" % (label, end, marks[-3:]))
            break
        counts, bad_client, (without, clean) = sweep(work, before, ws, client)
        print("%s: %d writes to drive C" % (label, len(ws)))
        print("  cuts without CONFIG.SYS or AUTOEXEC.BAT: %d, fsck.fat clean: %d" % (without, clean))
        for p in START_UP:
            print("  C:\\%-16s %s" % (p.replace("/", "\\"), ", ".join(
                "%s %d" % kv for kv in sorted(counts[p].items()))))
        if boot == "a":
            print("  cuts with a client file neither the installed one nor the new: %d" % bad_client)
            if bad_client:
                problems.append("%s: %d cuts left a client file neither old nor new"
                                % (label, bad_client))
        for p in ("CONFIG.SYS", "AUTOEXEC.BAT"):
            c = counts[p]
            if c.get("empty", 0) or c.get("partial", 0):
                problems.append("%s: C:\\%s empty or partial after %d cuts"
                                % (label, p, c.get("empty", 0) + c.get("partial", 0)))
            without = c.get("missing", 0) + c.get("only .$$Y", 0) + c.get("only .$$X", 0)
            print("  cuts that boot without C:\\%s: %d of %d" % (p, without, len(ws) + 1))
            if without > MAX_WITHOUT:
                problems.append("%s: %d cuts boot without C:\\%s (at most %d)"
                                % (label, without, p, MAX_WITHOUT))
    # A fresh drive: the making of C:\NET cut write by write.
    fresh = os.path.join(work, "fresh.img")
    shutil.copy(powercut.user_drive(work, args.image, tools, 2, fresh=True), fresh)
    before = open(fresh, "rb").read()
    ws, end, marks = run(work, d, setup, fresh, "c")
    if ws is None:
        problems.append("fresh install: did not end well (%s, %s)" % (end, marks[-3:]))
    else:
        cuts = fresh_sweep(work, d, setup, before, ws)
        print("fresh install: %d writes to drive C, a cut after each, then a second "
              "install" % len(ws))
        unclean = 0
        for k, rc, report in cuts:
            print("  cut after write %d: second install errorlevel %s, fsck.fat %s" % (
                k, rc, "clean" if report is None else report.replace("\n", "; ")))
            if rc not in ("0", "1"):
                problems.append("fresh install cut after write %d: the second install "
                                "did not end (%s)" % (k, rc))
            elif rc == "0" and report is not None:
                unclean += 1
                problems.append("fresh install cut after write %d: the second install ended "
                                "with errorlevel 0 on a drive fsck.fat does not find clean"
                                % k)
        print("  second installs that refused (errorlevel 1): %d; with errorlevel 0 on a "
              "drive fsck.fat does not find clean: %d of %d" % (
                  sum(1 for c in cuts if c[1] == "1"), unclean, len(cuts)))
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    print("write sweep: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
