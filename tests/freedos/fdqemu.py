"""FreeDOS in headless qemu: one boot with its disks, the text screen read
through the monitor, and keys typed through it (the BIOS keyboard).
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

from fddisk import *  # noqa: E402,F401,F403


LIVE_ONLY = {"CtrlC": "ctrl-c", "Break": "ctrl-pause"}
SENDKEY_SCAN = {72: "up", 80: "down", 75: "left", 77: "right", 71: "home", 79: "end",
                83: "delete", **{59 + i: "f%d" % (i + 1) for i in range(10)}}
SENDKEY_BYTE = {b"\r": "ret", b"\x1b": "esc", b"\t": "tab", b"\x08": "backspace",
                b" ": "spc", b".": "dot", b"/": "slash", b"\\": "backslash",
                b":": "shift-semicolon", b"-": "minus", b"=": "equal", b",": "comma",
                b";": "semicolon", b"_": "shift-minus"}


def parse_keys(text):
    """dostest's notation plus <CtrlC> and <Break>, which only typed runs
    can give: ("live", sendkey name)."""
    out = []
    for part in re.split(r"(<CtrlC>|<Break>)", text.rstrip("\r\n")):
        if part in ("<CtrlC>", "<Break>"):
            out.append(("live", LIVE_ONLY[part[1:-1]]))
        elif part:
            out += dostest.parse_keys(part)
    return out


def key_bytes(keys):
    return b"".join(k for k in keys if not isinstance(k, tuple))


def sendkey_name(k):
    if isinstance(k, tuple):
        return k[1]
    if len(k) == 2 and k[0] == 0:
        return SENDKEY_SCAN[k[1]]
    if k in SENDKEY_BYTE:
        return SENDKEY_BYTE[k]
    c = k.decode("latin-1")
    if c.isupper():
        return "shift-" + c.lower()
    if c.isalnum():
        return c
    raise ValueError("no sendkey name for %r" % k)





def cp437_table():
    src = open(os.path.join(ROOT, "platform", "cp437.cpp")).read()
    body = src[src.index("{") + 1:src.index("};")]
    return [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{4})", body)]


CP437 = cp437_table()


def vram_to_dump(v, bda):
    text = "\n".join("".join(chr(CP437[v[(r * 80 + c) * 2]]) for c in range(80))
                     for r in range(25)) + "\n\n"
    text += "\n".join("".join("%02x" % v[(r * 80 + c) * 2 + 1] for c in range(80))
                      for r in range(25)) + "\n"
    text += "cursor %d %d %s\n" % (bda[0x50] + 1, bda[0x51] + 1,
                                   "hidden" if bda[0x61] & 0x20 else "shown")
    return text


def die_with_parent():
    """In the child before qemu starts: qemu gets SIGKILL when this script
    ends, however it ends (a test runner's timeout included)."""
    import ctypes
    ctypes.CDLL(None, use_errno=True).prctl(1, 9)  # PR_SET_PDEATHSIG, SIGKILL


class Qemu:
    def __init__(self, work, boot, setup, hd, setup_ro=False, hd_fails=False):
        self.work = work
        # A socket's path has room for about 100 bytes: the monitor's goes
        # in a short directory of its own, not below a build directory.
        self.sock_dir = tempfile.mkdtemp(prefix="lomsap-fd-")
        self.sock = os.path.join(self.sock_dir, "mon")
        if hd_fails:
            # Every write to drive C's disk fails with an I/O error.
            rule = os.path.join(work, "wfail.conf")
            with open(rule, "w") as f:
                f.write('[inject-error]\nevent = "write_aio"\nerrno = "5"\nonce = "off"\n')
            hd_drive = "file=blkdebug:%s:%s,if=ide,index=0,format=raw,werror=report" % (rule, hd)
        else:
            hd_drive = "file=%s,if=ide,index=0,format=raw" % hd
        argv = ["qemu-system-i386", "-accel", "tcg", "-cpu", "qemu32", "-m", "16",
                "-display", "none", "-vga", "std", "-no-reboot",
                "-drive", "file=%s,if=floppy,index=0,format=raw" % boot,
                "-drive", "file=%s,if=floppy,index=1,format=raw%s" % (
                    setup, ",readonly=on" if setup_ro else ""),
                "-drive", hd_drive, "-boot", "a",
                "-monitor", "unix:%s,server,nowait" % self.sock,
                "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
        self.log = open(os.path.join(work, "qemu.log"), "wb")
        self.p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log,
                                  stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        self.s = None
        for _ in range(200):
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(self.sock)
                self.s = s
                break
            except OSError:
                time.sleep(0.05)
        if self.s is None:
            self.kill()
            raise RuntimeError("no qemu monitor (see %s)" % os.path.join(work, "qemu.log"))
        self.s.settimeout(0.3)
        self.lock = threading.Lock()
        self._drain()

    def _drain(self):
        try:
            while self.s.recv(65536):
                pass
        except socket.timeout:
            pass

    def cmd(self, c):
        """One monitor command, read up to the next prompt."""
        with self.lock:
            self.s.sendall(c.encode() + b"\n")
            out, t0 = b"", time.time()
            while time.time() - t0 < 5:
                try:
                    b = self.s.recv(65536)
                except socket.timeout:
                    continue
                if not b:
                    break
                out += b
                if out.rstrip().endswith(b"(qemu)") and len(out) > len(c):
                    break
            return out

    def screen(self):
        vb, bd = os.path.join(self.work, "vram"), os.path.join(self.work, "bda")
        for f in (vb, bd):
            if os.path.exists(f):
                os.remove(f)
        self.cmd('pmemsave 0xb8000 4000 "%s"' % vb)
        self.cmd('pmemsave 0x400 256 "%s"' % bd)
        return vram_to_dump(open(vb, "rb").read(), open(bd, "rb").read())

    def alive(self):
        return self.p.poll() is None

    def wait(self, timeout):
        try:
            return self.p.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()
        self.log.close()
        if self.s is not None:
            self.s.close()
            self.s = None
        shutil.rmtree(self.sock_dir, ignore_errors=True)


# ---------------------------------------------------------------- one boot

class Setup:
    """What one boot gets: drive C, the start directory, keys and options."""

    def __init__(self, c_dir, start, keys=b"", command="LOMSAP < KEYS.IN", pre="", post="",
                 hd_kb=None, fill_free=None, readonly=(), setup_ro=False, hd_fails=False,
                 config=None, subdir=None, eat_kb=None, leave_kb=None, from_c=False,
                 unallocated=(), attrib=(), hollow=()):
        self.__dict__.update(locals())
        del self.__dict__["self"]


def boot(args, work, s, typist=None, timeout=120):
    """Makes the disks, boots, runs s.command (typist, if given, types keys
    through the monitor while it runs) and waits for the end. Returns a dict:
    rc, hang, c_out (drive C read back), screen_dmp, mem (free before)."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    boot_img, setup_img, hd = (os.path.join(work, n) for n in ("boot.img", "setup.img", "c.img"))
    sdir = os.path.join(work, "setup.d")
    prog = os.path.join(sdir, s.subdir) if s.subdir else sdir
    shutil.copytree(s.start, prog)
    files = {"LOMSAP.COM": open(args.com, "rb").read(),
             "LOMSAPT.COM": open(args.dump_com, "rb").read(), "KEYS.IN": s.keys}
    c_tree = s.c_dir
    if s.from_c:
        # The program, its keys and net\ on drive C itself, run from C:\.
        c_tree = os.path.join(work, "c.d")
        shutil.copytree(s.c_dir, c_tree)
        for n, data in files.items():
            with open(os.path.join(c_tree, n), "wb") as f:
                f.write(data)
    else:
        for n, data in files.items():
            with open(os.path.join(prog, n), "wb") as f:
                f.write(data)
    pre = s.pre
    # EAT takes eat_kb KB of memory, LEAVE all but leave_kb KB.
    for tool, kb in (("EAT", s.eat_kb), ("LEAVE", s.leave_kb)):
        if kb:
            com = bytearray(open(os.path.join(args.tools, tool + ".COM"), "rb").read())
            com[2:4] = struct.pack("<H", kb * 64)
            with open(os.path.join(sdir, tool + ".COM"), "wb") as f:
                f.write(bytes(com))
            pre = "B:\\%s\n" % tool + pre
    part = dostest.make_hd(hd, c_tree, s.hd_kb)
    for name in s.readonly:
        dostest.mtools("mattrib", "+r", "-i", part, "::/" + name)
    dostest.set_attributes(part, s.attrib)
    free_clusters(hd, s.unallocated)
    hollow_dirs(hd, s.hollow)
    if s.fill_free is not None:
        free = disk_free(part)
        if free > s.fill_free:
            filler = os.path.join(work, "FILL.DAT")
            with open(filler, "wb") as f:
                f.write(b"\xF6" * (free - s.fill_free))
            dostest.mtools("mcopy", "-i", part, filler, "::/FILL.DAT")
    make_floppy(setup_img, sdir)
    where = "C:\ncd \\" if s.from_c else ("B:\ncd \\%s" % s.subdir if s.subdir else "B:")
    autoexec = "\n".join(["@echo off", where] + [l for l in pre.split("\n") if l.strip()] +
                         ["A:\\MEMFREE >A:\\MEM0.TXT", s.command, RC_LINES] +
                         [l for l in s.post.split("\n") if l.strip()] + ["A:\\QEXIT", ""])
    make_boot(boot_img, args.image, args.tools, autoexec, s.config or config_sys(args))
    q = Qemu(work, boot_img, setup_img, hd, s.setup_ro, s.hd_fails)
    res = {"frames": []}
    t0 = time.time()
    try:
        if typist:
            typist(q, res)
        if res.get("gave_up"):
            q.kill()     # the typist saw a screen other than the one wanted
        status = q.wait(max(1, timeout - (time.time() - t0)))
        res["hang"] = status is None
        if res["hang"]:
            try:
                res["hang_screen"] = q.screen()
            except Exception as e:  # noqa: BLE001 (a dead monitor says enough)
                res["hang_screen"] = "(no screen: %s)" % e
    finally:
        q.kill()
    res["elapsed"] = round(time.time() - t0, 1)
    rc = mtype(boot_img, "::RC.TXT")
    res["rc"] = rc.decode().strip()[2:] if rc else None
    res["mem"] = (mtype(boot_img, "::MEM0.TXT") or b"").decode().strip()
    res["c_out"] = os.path.join(work, "c-out")
    dostest.get_tree(part, res["c_out"], check=False)
    if s.from_c:
        for n in list(files) + ["SCREEN.DMP"]:
            p = os.path.join(res["c_out"], n)
            if os.path.exists(p):
                os.remove(p)
    dump_at = ("::%s/SCREEN.DMP" % s.subdir) if s.subdir else "::SCREEN.DMP"
    res["screen_dmp"] = mtype(part if s.from_c else setup_img,
                              "::SCREEN.DMP" if s.from_c else dump_at)
    res["part"] = part
    res["boot"] = boot_img
    return res
