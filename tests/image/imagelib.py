"""Shared by the disk image tests: images made as their users make them
(mkfs.fat, mtools' mpartition and mformat, or a partition table written
here), their files read back with mtools, and fsck.fat on their volume.
"""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
NET = os.path.join(ROOT, "demo", "net")
KUR = ["--install", "--computer-name", "PC07", "--workgroup", "MUHASEBE",
       "--network-folder", "\\\\SUNUCU\\ORTAK"]
CONFIG = b"FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n"
AUTOEXEC = b"@ECHO OFF\r\nPATH C:\\DOS\r\n"
ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", LC_ALL="C")


def tool(*argv, check=True, inp=None):
    p = subprocess.run(list(argv), env=ENV, input=inp, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
    if check and p.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(argv), p.stdout.decode(errors="replace")))
    return p.stdout


def mkfs(path, kb, fat, offset_sectors=0):
    """A FAT file system of kb KiB at the sector offset (0: a super-floppy
    image, its file made first when it is not there)."""
    args = ["mkfs.fat", "-F", str(fat), "-n", "DRIVEC"]
    if offset_sectors:
        args += ["--offset", str(offset_sectors), path, str(kb)]
    else:
        args += ["-C", path, str(kb)]
    tool(*args)


def mbr(path, size, parts):
    """A raw disk image of size bytes with a master boot record holding parts:
    [(type, first sector, sectors)]."""
    with open(path, "wb") as f:
        f.truncate(size)
        table = b""
        for i, (ptype, start, count) in enumerate(parts):
            table += struct.pack("<B3sB3sII", 0x80 if i == 0 else 0, b"\0\0\0", ptype, b"\0\0\0",
                                 start, count)
        table = table.ljust(64, b"\0")
        f.seek(446)
        f.write(table + b"\x55\xaa")


def partitioned(path, mb, fat, first_type=None):
    """A hard-disk image of mb MiB whose FAT partition starts at sector 2048;
    first_type: a partition of that type comes first, before it. Returns the
    mtools name of the FAT volume."""
    size = mb << 20
    parts = []
    start = 2048
    if first_type is not None:
        parts.append((first_type, 2048, 2048))
        start = 4096
    count = size // 512 - start
    parts.append((0x06 if fat == 16 else 0x0C if fat == 32 else 0x01, start, count))
    mbr(path, size, parts)
    mkfs(path, count // 2, fat, start)
    return "%s@@%d" % (path, start * 512)


def put(vol, files, dirs=()):
    """Files {DOS path: bytes} and directories into the volume."""
    for d in dirs:
        tool("mmd", "-i", vol, "::/" + d)
    tmp = tempfile.mkdtemp(prefix="lomsap-imgput-")
    try:
        for name, data in files.items():
            p = os.path.join(tmp, os.path.basename(name))
            with open(p, "wb") as f:
                f.write(data)
            tool("mcopy", "-o", "-i", vol, p, "::/" + name)
    finally:
        shutil.rmtree(tmp)


def user_files(vol):
    """A user's drive C: start-up files, a DOS directory, a hidden file."""
    put(vol, {"CONFIG.SYS": CONFIG, "AUTOEXEC.BAT": AUTOEXEC, "DOS/HIMEM.SYS": b"x" * 5000,
              "KERNEL.SYS": b"k" * 3000}, dirs=["DOS"])
    tool("mattrib", "-i", vol, "+h", "+s", "::/KERNEL.SYS")


def tree(vol):
    """{DOS path: (attributes, bytes or None for a directory)} of the volume."""
    out = {}
    listing = tool("mattrib", "-/", "-i", vol, "::/").decode("latin-1")
    tmp = tempfile.mkdtemp(prefix="lomsap-imgtree-")
    try:
        for line in listing.splitlines():
            at = line.find("::/")
            if at < 0 or line[at:] == "::/":
                continue
            path = line[at + 3:].upper()
            attr = "".join(sorted(c for c in line[:at] if c in "RHSA"))
            p = os.path.join(tmp, "f%d" % len(out))
            r = subprocess.run(["mcopy", "-n", "-i", vol, "::/" + path, p], env=ENV,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if r.returncode == 0 and os.path.isfile(p):
                with open(p, "rb") as f:
                    out[path] = (attr, f.read())
                os.unlink(p)
            else:
                out[path] = (attr, None)
    finally:
        shutil.rmtree(tmp)
    return out


def fsck(vol):
    """None when fsck.fat -n finds the volume clean, else what it says."""
    path, _, off = vol.partition("@@")
    tmp = None
    if off:
        tmp = tempfile.NamedTemporaryFile(prefix="lomsap-imgfsck-", delete=False)
        with open(path, "rb") as f:
            f.seek(int(off))
            shutil.copyfileobj(f, tmp)
        tmp.close()
        path = tmp.name
    p = subprocess.run(["fsck.fat", "-n", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if tmp:
        os.unlink(tmp.name)
    return None if p.returncode == 0 else p.stdout.decode(errors="replace")


def start_dir(work, net=NET):
    """A start directory holding net/ (the client's files)."""
    s = os.path.join(work, "start")
    shutil.rmtree(s, ignore_errors=True)
    os.makedirs(s)
    if net:
        shutil.copytree(net, os.path.join(s, "net"))
    return s


def lomsap(prog, drive, start, *args, keys=None, prefix=()):
    return subprocess.run(list(prefix) + [prog, "--drive-c", drive] + list(args), cwd=start,
                          input=keys if keys is not None else b"", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)


def beside(path):
    """What lies beside the image: names other than its own."""
    d, n = os.path.split(path)
    return sorted(x for x in os.listdir(d) if x != n and x.startswith("." + n))
