#!/usr/bin/env python3
"""A PC installed with our test template of the client (demo/net) still
boots, and runs C:\\TCP.BAT, on FreeDOS.

The PC: DOS booted from a partitioned 32 MB FAT16 drive C (our master boot
record and boot sector, as in the power-cut test; the kernel and the
command interpreter of the --image floppy, FreeCOM or, with --interp
svarcom, SvarCOM) with a user's CONFIG.SYS, which loads a driver of the
user's (NULDRV.SYS, which writes its DEVICE= line to qemu's debug console),
and a user's AUTOEXEC.BAT. The template is installed onto it in four ways:
  kur     LOMSAP /KUR ... inside DOS (from B:\\RUN.BAT, which the
          user's AUTOEXEC.BAT hands over to when the floppy in B: has one)
  screen  LOMSAP < KEYS.IN the same way, the keys Enter on KUR, then Esc
  linux   the Linux build, lomsap --drive-c DIR --install ..., on drive C's
          files copied out with mtools; the files it changed or made are
          copied back with mcopy
  image   the Linux build into the image file itself, lomsap --drive-c
          c.img --install ...; its drive C must then hold what the kur
          way's does (each file's content, and the attributes)
Then the installed disk is booted as it is, with a blank floppy in B:. The
user's AUTOEXEC.BAT ends with the test's own lines, the user running the
network: ECHO ON, CALL C:\\TCP.BAT, then C:\\DOS\\LINES.BAT (each line of
the installed TCP.BAT with its errorlevel checked after it, made here from
the installed file), a last mark and QEXIT, which ends qemu.

What the boot says is read from the BIOS's mirror of the screen on the
serial port (SeaBIOS's serial console beside the VGA screen), marks from
qemu's debug console (port E9h, tests/freedos/tools/mark.S). A boot passes
when it reaches the last mark (so CONFIG.SYS and AUTOEXEC.BAT ran to their
ends), the user's driver and the template's IFSHLP.SYS loaded (its line is
on the screen), every line of TCP.BAT shows up in order and every line
ended with errorlevel 0, and the screen holds none of BAD_TEXTS.

  template_boot.py --image FREEDOS.IMG --com LOMSAP.COM --host LOMSAP
                   --work DIR [--interp freecom|svarcom] [--net DIR]
                   [--way WAY]... [--boots N]

--net installs another template (default demo/net); --boots boots each
installed disk N times (default 1).

Exit status: 0 pass, 1 fail (also where qemu, mtools or the boot floppy is
missing).
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import fdtest  # noqa: E402  (whether the harness can run; puts tests/dos on the path)
import fddisk  # noqa: E402  (disks, floppies, tools)
import fdqemu  # noqa: E402
import dostest  # noqa: E402

WAYS = ("kur", "screen", "linux", "image")
COMMANDS = {"kur": "LOMSAP %s" % " ".join(dostest.KUR), "screen": "LOMSAP < KEYS.IN"}

# What a boot's screen must not hold: the interpreter's word for a line it
# could not run or a file it could not find, the kernel's for a driver that
# is not there and for a crash, and the interpreter's for a program it could
# not load. (A file that is no driver may also hang the boot in silence:
# then the boot does not reach its end.)
BAD_TEXTS = ("Bad command", "not found", "Invalid Opcode", "Bad or missing",
             "Invalid", "rror", "Exec fail", "enough memory", "Out of memory", "Unknown",
             "Abort, Retry")

# SvarCOM takes no directory of its own after its name in SHELL=, FreeCOM does.
USER_CONFIG = ("FILES=30\r\nBUFFERS=20\r\nLASTDRIVE=Z\r\n"
               "REM the user's own driver\r\nDEVICE=C:\\DOS\\NULDRV.SYS\r\n"
               "SHELL=C:\\COMMAND.COM%s /E:1024 /P\r\n")
USER_DRIVER_MARK = "C:\\DOS\\NULDRV.SYS"
USER_AUTOEXEC = ("@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS\r\nSET TEMP=C:\\DOS\r\n"
                 "IF EXIST B:\\RUN.BAT B:\\RUN.BAT\r\n"
                 # The user runs the network: the test's own lines.
                 "ECHO ON\r\nCALL C:\\TCP.BAT\r\n@ECHO OFF\r\n"
                 "IF ERRORLEVEL 1 C:\\DOS\\MARK TCP.BAT: errorlevel 1 or more\r\n"
                 "CALL C:\\DOS\\LINES.BAT\r\n"
                 "C:\\DOS\\MARK the end\r\nC:\\DOS\\QEXIT\r\n")
END_MARK = "THE END"       # the install writes AUTOEXEC.BAT back upper-cased
RUN_BAT = "\r\n".join(["@ECHO OFF", "B:", "%s",
                       "IF ERRORLEVEL 1 C:\\DOS\\MARK install: errorlevel 1 or more",
                       "C:\\DOS\\MARK install done", "C:\\DOS\\QEXIT", ""])
DRIVER_LINE = "IFSHLP.SYS: lomsap deneme surucusu (ag yok)"
QEXIT_STATUS = 1           # isa-debug-exit: 1 + 2 * the byte QEXIT writes (0)
ANSI = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|c)")


# ---------------------------------------------------------------- disks

def user_disk(work, image, interp, tools):
    """Drive C before the install: the floppy's kernel and interpreter, the
    user's start-up files, and tools in C:\\DOS."""
    c = os.path.join(work, "c-user")
    shutil.rmtree(c, ignore_errors=True)
    os.makedirs(os.path.join(c, "DOS"))
    for n in ("KERNEL.SYS", "COMMAND.COM"):
        dostest.mtools("mcopy", "-i", image, "::/" + n, os.path.join(c, n))
    for n in ("NULDRV.SYS", "MARK.COM", "QEXIT.COM"):
        shutil.copy(os.path.join(tools, n), os.path.join(c, "DOS", n))
    config = USER_CONFIG % ("" if interp == "svarcom" else " C:\\")
    for n, text in (("CONFIG.SYS", config), ("AUTOEXEC.BAT", USER_AUTOEXEC)):
        with open(os.path.join(c, n), "wb") as f:
            f.write(text.encode("latin-1"))
    img = os.path.join(work, "c-user.img")
    dostest.make_hd(img, c)
    fddisk.make_bootable(img, tools)
    return img


def setup_floppy(work, com, net, way):
    """B:: LOMSAP.COM, net\\ (the template), the keys and RUN.BAT."""
    d = os.path.join(work, "setup-%s.d" % way)
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(net, os.path.join(d, "NET"))
    shutil.copy(com, os.path.join(d, "LOMSAP.COM"))
    with open(os.path.join(d, "KEYS.IN"), "wb") as f:
        f.write(b"\r\x1b")              # install, then leave
    with open(os.path.join(d, "RUN.BAT"), "wb") as f:
        f.write((RUN_BAT % COMMANDS[way]).encode("latin-1"))
    img = os.path.join(work, "setup-%s.img" % way)
    fddisk.make_floppy(img, d)
    return img


def blank_floppy(work):
    d = os.path.join(work, "blank.d")
    os.makedirs(d, exist_ok=True)
    img = os.path.join(work, "blank.img")
    fddisk.make_floppy(img, d, "BLANK")
    return img


def install_from_linux(work, host, net, img):
    """The Linux build's install on drive C's files, copied out of the
    image; what it changed or made goes back with mcopy (only that: a
    KERNEL.SYS written anew might no longer lie in one piece). Returns None
    or what went wrong."""
    part = img + dostest.HD_PART
    c = os.path.join(work, "c")
    dostest.get_tree(part, c)
    before = dostest.tree(c)
    start = os.path.join(work, "start")
    shutil.rmtree(start, ignore_errors=True)
    shutil.copytree(net, os.path.join(start, "net"))
    p = subprocess.run([host, "--drive-c", c] + dostest.HOST_KUR, cwd=start,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    with open(os.path.join(work, "install.log"), "wb") as f:
        f.write(p.stdout)
    if p.returncode != 0:
        return "the install ended with status %d:\n%s" % (
            p.returncode, p.stdout.decode(errors="replace"))
    after = dostest.tree(c)
    for name in sorted(set(before) - set(after), reverse=True):
        dos = "::/" + name.upper()
        dostest.mtools("mrd" if before[name] is None else "mdel", "-i", part, dos)
    real = {os.path.relpath(os.path.join(dp, n), c).lower(): os.path.relpath(
        os.path.join(dp, n), c) for dp, dns, fns in os.walk(c) for n in dns + fns}
    for name in sorted(after):
        if name in before and before[name] == after[name]:
            continue
        dos = "::/" + name.upper()
        if after[name] is None:
            if name not in before:
                dostest.mtools("mmd", "-i", part, dos)
        else:
            dostest.mtools("mcopy", "-o", "-i", part, os.path.join(c, real[name]), dos)
    return None


def install_into_image(work, host, net, img):
    """The Linux build's install into the image file itself. Returns None or
    what went wrong."""
    start = os.path.join(work, "start")
    shutil.rmtree(start, ignore_errors=True)
    shutil.copytree(net, os.path.join(start, "net"))
    p = subprocess.run([host, "--drive-c", img] + dostest.HOST_KUR, cwd=start,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    with open(os.path.join(work, "install.log"), "wb") as f:
        f.write(p.stdout)
    if p.returncode != 0:
        return "the install ended with status %d:\n%s" % (
            p.returncode, p.stdout.decode(errors="replace"))
    why = fddisk.fsck_problems(img, work, "the installed disk")
    return "; ".join(why) or None


def drive_c(img):
    """{path: (attributes, bytes or None)} of the disk's partition, as DOS
    sees it (mattrib's letters, each file's content)."""
    part = img + dostest.HD_PART
    out = {}
    listing = dostest.mtools("mattrib", "-/", "-i", part, "::/").decode("latin-1")
    dirs = {l[3:].rstrip("/").upper() for l in dostest.mtools(
        "mdir", "-/", "-a", "-b", "-i", part, "::/").decode("latin-1").splitlines() if l.endswith("/")}
    for line in listing.splitlines():
        at = line.find("::/")
        if at < 0 or line[at:] == "::/":
            continue
        path = line[at + 3:].upper()
        data = None if path in dirs else fddisk.mtype(part, "::/" + path)
        out[path] = ("".join(sorted(c for c in line[:at] if c in "RHSA")), data)
    return out


def lines_bat(tcp):
    """C:\\DOS\\LINES.BAT: each line of TCP.BAT, then its errorlevel checked
    and a mark that it ran. Returns (the batch, the lines)."""
    lines = [l for l in tcp.decode("latin-1").split("\r\n") if l.strip()]
    out = ["@ECHO OFF"]
    for i, l in enumerate(lines, 1):
        out += [l, "IF ERRORLEVEL 1 C:\\DOS\\MARK line %d: errorlevel 1 or more" % i,
                "C:\\DOS\\MARK line %d" % i]
    return "\r\n".join(out + [""]).encode("latin-1"), lines


# ---------------------------------------------------------------- qemu

def qemu(work, name, a, b, c, boot, timeout):
    """One boot, until QEXIT ends qemu, a bad text is on the screen (given
    three more seconds) or timeout seconds. Returns the end ("exit",
    "timeout", "stopped at a bad text" or qemu's status), the marks of the
    debug console and the screen's text."""
    con, ser = (os.path.join(work, name + ext) for ext in (".con", ".ser"))
    # Each floppy a copy of its own: qemu locks an image that it writes.
    for drive, src in (("a", a), ("b", b)):
        shutil.copy(src, os.path.join(work, drive + ".img"))
    a, b = (os.path.join(work, drive + ".img") for drive in "ab")
    port = os.path.join(work, "sercon-port")
    with open(port, "wb") as f:
        f.write(b"\xf8\x03")            # COM1's port, 3F8h, for SeaBIOS
    for f in (con, ser):
        if os.path.exists(f):
            os.remove(f)
    argv = ["qemu-system-i386", "-accel", "tcg", "-cpu", "qemu32", "-m", "16",
            "-display", "none", "-vga", "std", "-no-reboot", "-nic", "none",
            "-drive", "file=%s,if=floppy,index=0,format=raw" % a,
            "-drive", "file=%s,if=floppy,index=1,format=raw" % b,
            "-drive", "file=%s,if=ide,index=0,format=raw" % c,
            "-boot", boot, "-debugcon", "file:" + con, "-serial", "file:" + ser,
            "-fw_cfg", "name=etc/sercon-port,file=" + port,
            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    with open(os.path.join(work, name + ".log"), "wb") as log:
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, preexec_fn=fdqemu.die_with_parent)
    t0, bad_at, end = time.time(), None, None
    while end is None:
        time.sleep(0.05)
        status = p.poll()
        if status is not None:
            end = "exit" if status == QEXIT_STATUS else "qemu status %d" % status
            break
        now = time.time()
        if bad_at is None and bad_texts(screen_text(ser)):
            bad_at = now
        if bad_at is not None and now - bad_at > 3:
            end = "stopped at a bad text"
        elif now - t0 > timeout:
            end = "timeout after %d s" % timeout
        if end is not None:
            p.kill()
    p.wait()
    text = open(con, "rb").read().decode("latin-1") if os.path.exists(con) else ""
    marks = [l.strip().upper() for l in text.replace("\r", "\n").split("\n") if l.strip()]
    return end, marks, screen_text(ser)


def screen_text(ser):
    """What the serial console got, without its escape sequences."""
    if not os.path.exists(ser):
        return ""
    return ANSI.sub("", open(ser, "rb").read().decode("latin-1")).replace("\r", "")


def bad_texts(text):
    return [t for t in BAD_TEXTS if t in text]


def numbers(ns):
    """[1, 2, 3, 5] as "1-3, 5"."""
    runs = []
    for n in ns:
        if runs and runs[-1][1] == n - 1:
            runs[-1][1] = n
        else:
            runs.append([n, n])
    return ", ".join("%d" % a if a == b else "%d-%d" % (a, b) for a, b in runs)


def screen_excerpt(text, n=30):
    lines = [l for l in text.split("\n") if l.strip()]
    return "\n      ".join(lines[-n:])


# ---------------------------------------------------------------- one way

def check_boot(work, d, img, lines, i):
    """A boot of the installed disk: what went wrong (empty when nothing)."""
    end, marks, text = qemu(work, "boot-%d" % i, d["blank"], d["blank"], img, "c", 120)
    problems = []
    if end != "exit":
        problems.append("the boot did not reach QEXIT: " + end)
    if END_MARK not in marks:
        problems.append("AUTOEXEC.BAT did not run to its end (no mark %r)" % END_MARK)
    if USER_DRIVER_MARK not in marks:
        problems.append("the user's driver line of CONFIG.SYS did not run")
    if DRIVER_LINE not in text:
        problems.append("C:\\NET\\IFSHLP.SYS did not load (no line %r)" % DRIVER_LINE)
    for t in bad_texts(text):
        problems.append("the screen says %r" % t)
    # TCP.BAT runs with ECHO ON: each line shows after the prompt, in order.
    at, unseen, unrun = text.find("CALL C:\\TCP.BAT"), [], []
    for n, l in enumerate(lines, 1):
        at = text.find(l.strip(), at + 1) if at >= 0 else -1
        if at < 0:
            unseen.append(n)
        if "LINE %d" % n not in marks:
            unrun.append(n)
    if unseen:
        problems.append("TCP.BAT's lines %s of %d are not on the screen after the CALL "
                        "(or not in their order)" % (numbers(unseen), len(lines)))
    if unrun:
        problems.append("LINES.BAT: TCP.BAT's lines %s of %d did not run" % (
            numbers(unrun), len(lines)))
    for m in marks:
        failed = re.match(r"LINE (\d+): ERRORLEVEL", m)
        if failed:
            n = int(failed.group(1))
            problems.append("TCP.BAT's line %d (%s) ended with errorlevel 1 or more" % (
                n, lines[n - 1].strip()))
        elif "ERRORLEVEL" in m:
            problems.append("CALL C:\\TCP.BAT ended with errorlevel 1 or more")
    if problems:
        problems.append("the screen's last lines:\n      " + screen_excerpt(text))
    return problems


def one_way(work, d, args, way):
    """Installs the template in one way and boots the disk args.boots times:
    (problems of the install, [problems of each boot])."""
    os.makedirs(work, exist_ok=True)
    img = os.path.join(work, "c.img")
    shutil.copy(d["user"], img)
    if way == "linux":
        wrong = install_from_linux(work, args.host, args.net, img)
        install = [wrong] if wrong else []
    elif way == "image":
        wrong = install_into_image(work, args.host, args.net, img)
        install = [wrong] if wrong else []
    else:
        end, marks, text = qemu(work, "install", d["blank"], d["setup-" + way], img, "c", 180)
        install = []
        if end != "exit" or "INSTALL DONE" not in marks:
            install.append("the install did not end: %s" % end)
        install += [m.lower() for m in marks if "ERRORLEVEL" in m]
        install += ["the screen says %r" % t for t in bad_texts(text)]
        if install:
            install.append("the screen's last lines:\n      " + screen_excerpt(text))
    if install:
        return install, []
    part = img + dostest.HD_PART
    tcp = fddisk.mtype(part, "::/TCP.BAT")
    if tcp is None:
        return ["the install made no C:\\TCP.BAT"], []
    batch, lines = lines_bat(tcp)
    with open(os.path.join(work, "LINES.BAT"), "wb") as f:
        f.write(batch)
    dostest.mtools("mcopy", "-o", "-i", part, os.path.join(work, "LINES.BAT"), "::/DOS/LINES.BAT")
    config = fddisk.mtype(part, "::/CONFIG.SYS") or b""
    if b"DEVICE=C:\\NET\\IFSHLP.SYS" not in config:
        return ["the install's CONFIG.SYS does not load C:\\NET\\IFSHLP.SYS"], []
    boots = []
    for i in range(args.boots):
        boot_img = os.path.join(work, "boot.img")
        shutil.copy(img, boot_img)
        boots.append(check_boot(work, d, boot_img, lines, i))
    return [], boots


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--image", required=True, help="the FreeDOS boot floppy")
    ap.add_argument("--com", required=True, help="LOMSAP.COM")
    ap.add_argument("--host", required=True, help="the Linux build, lomsap")
    ap.add_argument("--work", required=True)
    ap.add_argument("--interp", choices=("freecom", "svarcom"), default="freecom",
                    help="the command interpreter of the floppy")
    ap.add_argument("--net", default=os.path.join(ROOT, "demo", "net"),
                    help="the client's files to install (default: the template)")
    ap.add_argument("--way", action="append", choices=WAYS,
                    help="only this way of installing (repeatable)")
    ap.add_argument("--boots", type=int, default=1)
    args = ap.parse_args()
    for a in ("image", "com", "host", "work", "net"):
        setattr(args, a, os.path.abspath(getattr(args, a)))
    why = fdtest.usable(args)
    if why:
        print("FAILED: %s\n(install it, or leave the DOS tests out: ctest -LE dos)" % why)
        return 1
    work = os.path.join(args.work, "template-boot")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    t0 = time.time()
    tools = fddisk.assemble_hd_tools(work)
    ways = args.way or list(WAYS)
    d = {"blank": blank_floppy(work), "user": user_disk(work, args.image, args.interp, tools)}
    for w in ways:
        if w in COMMANDS:
            d["setup-" + w] = setup_floppy(work, args.com, args.net, w)
    pool = concurrent.futures.ThreadPoolExecutor(len(ways))
    jobs = {w: pool.submit(one_way, os.path.join(work, w), d, args, w) for w in ways}
    problems, good, total = [], 0, 0
    for w in ways:
        install, boots = jobs[w].result()
        ok = sum(1 for b in boots if not b)
        good, total = good + ok, total + len(boots)
        print("%-7s install %s; boots that ran to the end without an error: %d of %d" % (
            w, "failed" if install else "ended with errorlevel 0", ok, args.boots), flush=True)
        problems += ["%s: install: %s" % (w, p) for p in install]
        for i, b in enumerate(boots):
            problems += ["%s: boot %d: %s" % (w, i + 1, p) for p in b]
        if install:
            total += args.boots
    pool.shutdown()
    # The install into the image file gives drive C what LOMSAP.COM's own
    # install in that PC gives.
    if "kur" in ways and "image" in ways:
        dos, linux = (drive_c(os.path.join(work, w, "c.img")) for w in ("kur", "image"))
        differ = sorted(k for k in set(dos) | set(linux) if dos.get(k) != linux.get(k))
        print("image   drive C as LOMSAP /KUR leaves it: %s" % (
            "yes" if not differ else "no, it differs in " + ", ".join(differ)), flush=True)
        problems += ["image: drive C differs from the kur way's in %s (kur %r, image %r)" % (
            k, dos.get(k, ("-", b""))[0], linux.get(k, ("-", b""))[0]) for k in differ]
    print("boots after an install with the template: %d, ran to the end without an "
          "error: %d (%.0f s)" % (total, good, time.time() - t0))
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    print("template boots: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
