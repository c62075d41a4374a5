"""The FreeDOS tests' disks: the boot floppy with our CONFIG.SYS, AUTOEXEC.BAT
and tools, the setup floppy, drive C's images, and what fsck.fat finds.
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


def assemble_tools(work):
    """QEXIT.COM, MEMFREE.COM, EAT.COM, LEAVE.COM and MEMSPY.COM from their
    sources."""
    out = os.path.join(work, "tools")
    os.makedirs(out, exist_ok=True)
    for name in ("qexit", "memfree", "eat", "leave", "memspy"):
        obj = os.path.join(out, name + ".o")
        dostest.mtools("as", "--32", "-o", obj, os.path.join(HERE, "tools", name + ".S"))
        dostest.mtools("ld", "-m", "elf_i386", "-Ttext", "0x100", "--oformat", "binary",
                       "-o", os.path.join(out, name.upper() + ".COM"), obj)
    return out


def assemble(work, name, base, out_name):
    """tools/NAME.S assembled for base into work/out_name."""
    obj = os.path.join(work, name + ".o")
    out = os.path.join(work, out_name)
    dostest.mtools("as", "--32", "-o", obj, os.path.join(HERE, "tools", name + ".S"))
    dostest.mtools("ld", "-m", "elf_i386", "-Ttext", hex(base), "--oformat", "binary",
                   "-o", out, obj)
    return out


def assemble_hd_tools(work):
    """assemble_tools' and what a boot from drive C needs: our master boot
    record and boot sector (mbr.bin, boot16.bin), the do-nothing driver
    NULDRV.SYS and MARK.COM."""
    tools = assemble_tools(work)
    assemble(tools, "mbr", 0x600, "mbr.bin")
    assemble(tools, "boot16", 0x7C00, "boot16.bin")
    assemble(tools, "nuldrv", 0, "NULDRV.SYS")
    assemble(tools, "mark", 0x100, "MARK.COM")
    return tools


def make_bootable(img, tools):
    """Our master boot record and boot sector on a disk that make_hd made,
    pointed at KERNEL.SYS, which must lie in one piece."""
    with open(img, "r+b") as f:
        mbr = open(os.path.join(tools, "mbr.bin"), "rb").read()
        f.write(mbr)          # the partition table from byte 446 stays
        f.seek(dostest.HD_OFFSET)
        vbr = bytearray(f.read(512))
        bps, spc, reserved, fats, root_entries = struct.unpack_from("<HBHBH", vbr, 11)
        spf = struct.unpack_from("<H", vbr, 22)[0]
        root_at = reserved + fats * spf
        data_at = root_at + root_entries * 32 // bps
        f.seek(dostest.HD_OFFSET + root_at * bps)
        root = f.read(root_entries * 32)
        entry = next((root[i:i + 32] for i in range(0, len(root), 32)
                      if root[i:i + 11] == b"KERNEL  SYS"), None)
        if entry is None:
            raise RuntimeError("no KERNEL.SYS in the root of %s" % img)
        first, size = struct.unpack_from("<HI", entry, 26)
        f.seek(dostest.HD_OFFSET + reserved * bps)
        fat = f.read(spf * bps)
        n, c = 1, first
        while struct.unpack_from("<H", fat, c * 2)[0] == c + 1:
            n, c = n + 1, c + 1
        sectors = (size + bps - 1) // bps
        if n * spc < sectors:
            raise RuntimeError("KERNEL.SYS is not in one piece on %s" % img)
        code = bytearray(open(os.path.join(tools, "boot16.bin"), "rb").read())
        code[3:62] = vbr[3:62]
        struct.pack_into("<IH", code, 504, data_at + (first - 2) * spc, sectors)
        f.seek(dostest.HD_OFFSET)
        f.write(bytes(code))


def disk_free(img):
    out = dostest.mtools("mdir", "-i", img, "::/", check=False).decode(errors="replace")
    for line in out.splitlines():
        if "bytes free" in line:
            return int("".join(ch for ch in line.split("bytes free")[0] if ch.isdigit()))
    return 0


DEVICES = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3", "COM4",
           "LPT1", "LPT2", "LPT3"}


def dir_entry_name(name):
    """The 11 bytes of a FAT directory entry's name."""
    base, _, ext = name.upper().partition(".")
    return (base.ljust(8) + ext.ljust(3)).encode("latin-1")


def hide_device_names(src_dir):
    """mtools will not write a file named like a DOS device (it drops CON,
    mangles COM2.EXE): such files get stand-in names here, which
    make_floppy then overwrites in the image's directory entries. Returns
    [(stand-in entry, real entry)]."""
    swaps = []
    for dirpath, _, filenames in os.walk(src_dir):
        for fn in filenames:
            if fn.upper().partition(".")[0] in DEVICES:
                stand_in = "QDEV%04d" % len(swaps)
                os.rename(os.path.join(dirpath, fn), os.path.join(dirpath, stand_in))
                swaps.append((dir_entry_name(stand_in), dir_entry_name(fn)))
    return swaps


def make_floppy(path, src_dir, label="SETUP"):
    swaps = hide_device_names(src_dir)
    dostest.mtools("mformat", "-C", "-f", "1440", "-v", label, "-i", path, "::")
    dostest.put_tree(path, src_dir)
    if swaps:
        data = bytearray(open(path, "rb").read())
        for stand_in, real in swaps:
            at = data.find(stand_in)
            if at < 0 or at % 32 != 0 or data.find(stand_in, at + 1) >= 0:
                raise RuntimeError("no single directory entry %r on the floppy" % stand_in)
            data[at:at + 11] = real
        with open(path, "wb") as f:
            f.write(bytes(data))


# Through labels: SvarCOM's IF ERRORLEVEL does not redirect the ECHO after it.
RC_LINES = "\n".join(["if errorlevel %d goto rc%d" % (n, n) for n in (4, 3, 2, 1)] +
                     ["echo rc0>A:\\RC.TXT", "goto done"] +
                     ["%s\necho rc%d>A:\\RC.TXT\ngoto done" % (":rc%d" % n, n) for n in (1, 2, 3, 4)] +
                     [":done"])


def config_sys(args, files=20, buffers=20, env=1024, first=""):
    """The boot floppy's CONFIG.SYS. SvarCOM takes no directory of its own
    after its name in SHELL=, FreeCOM does."""
    where = "" if args.interp == "svarcom" else " A:\\"
    return "%sFILES=%d\r\nBUFFERS=%d\r\nSHELL=A:\\COMMAND.COM%s /E:%d /P\r\n" % (
        first, files, buffers, where, env)


def make_boot(path, image, tools, autoexec, config):
    shutil.copy(image, path)
    os.chmod(path, 0o644)
    for n in ("AUTOEXEC.BAT", "CONFIG.SYS", "README.TXT"):
        dostest.mtools("mdel", "-i", path, "::/" + n, check=False)
    tmp = path + ".d"
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    with open(os.path.join(tmp, "CONFIG.SYS"), "wb") as f:
        f.write(config.encode("latin-1"))
    with open(os.path.join(tmp, "AUTOEXEC.BAT"), "wb") as f:
        f.write(autoexec.replace("\n", "\r\n").encode("latin-1"))
    for t in ("QEXIT.COM", "MEMFREE.COM", "MEMSPY.COM"):
        shutil.copy(os.path.join(tools, t), tmp)
    dostest.put_tree(path, tmp)


def free_clusters(hd, names):
    """Marks the clusters of the files names (in the root of drive C's FAT16
    partition) free in every copy of the allocation table, their directory
    entries left as they are: what a power cut leaves of a file whose entry
    DOS had written and its allocation not yet."""
    if not names:
        return
    with open(hd, "r+b") as f:
        d = bytearray(f.read())
        u16 = lambda at: struct.unpack_from("<H", d, at)[0]  # noqa: E731
        b = dostest.HD_OFFSET
        bps, nfat, spf = u16(b + 11), d[b + 16], u16(b + 22)
        fat = b + u16(b + 14) * bps
        root = fat + nfat * spf * bps
        for name in names:
            entry = dir_entry_name(name)
            at = next(at for at in range(root, root + u16(b + 17) * 32, 32)
                      if d[at:at + 11] == entry)
            cl = u16(at + 26)
            while 2 <= cl < 0xFFF8:
                nxt = u16(fat + 2 * cl)
                for k in range(nfat):
                    struct.pack_into("<H", d, fat + k * spf * bps + 2 * cl, 0)
                cl = nxt
        f.seek(0)
        f.write(bytes(d))


def hollow_dirs(hd, names):
    """Zeroes the first cluster of the directories names (in the root of
    drive C's FAT16 partition), their entries and allocation left as they
    are: what a power cut leaves of a directory whose entry DOS had written
    and its cluster, with "." and "..", not yet."""
    if not names:
        return
    with open(hd, "r+b") as f:
        d = bytearray(f.read())
        u16 = lambda at: struct.unpack_from("<H", d, at)[0]  # noqa: E731
        b = dostest.HD_OFFSET
        bps, spc, nfat, spf = u16(b + 11), d[b + 13], d[b + 16], u16(b + 22)
        root = b + u16(b + 14) * bps + nfat * spf * bps
        data = root + u16(b + 17) * 32
        for name in names:
            entry = dir_entry_name(name)
            at = next(at for at in range(root, data, 32) if d[at:at + 11] == entry)
            start = data + (u16(at + 26) - 2) * spc * bps
            d[start:start + spc * bps] = bytes(spc * bps)
        f.seek(0)
        f.write(bytes(d))


def fsck_problems(hd, work, what):
    """fsck.fat -n on drive C's partition."""
    with open(hd, "rb") as f:
        f.seek(dostest.HD_OFFSET)
        part = f.read()
    pfile = os.path.join(work, "part.img")
    with open(pfile, "wb") as f:
        f.write(part)
    fsck = subprocess.run(["fsck.fat", "-n", pfile], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    if fsck.returncode == 0:
        return []
    return ["%s: fsck.fat: %s" % (what, fsck.stdout.decode(errors="replace").strip())]


def mtype(img, name):
    p = subprocess.run(["mtype", "-i", img, name], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    return p.stdout if p.returncode == 0 else None
