#!/usr/bin/env python3
"""Power cuts during an install on FreeDOS: qemu is killed at random moments
of LOMSAP's install, and what the cut leaves is judged.

The PC: FreeDOS booted from a partitioned 32 MB FAT16 drive C (our own
master boot record and boot sector, tests/freedos/tools/mbr.S and boot16.S,
load the floppy's KERNEL.SYS), with a user's CONFIG.SYS (BUFFERS=2 in one
variant, BUFFERS=40 in the other) and AUTOEXEC.BAT, the user's own
CONFIG.BAK and AUTOEXEC.BAK (which no install may take or touch), and a
previous install's C:\\TCP.BAT and C:\\NET\\SYSTEM.INI. AUTOEXEC.BAT hands over to B:\\RUN.BAT
when the floppy in B: has one: that floppy holds LOMSAP.COM and the client
template (demo/net), whose IFSHLP.SYS is replaced here by NULDRV.SYS, a
driver of ours that does nothing but print its DEVICE= line to qemu's debug
console, so that a fresh boot tells whether DOS loaded it (the template's
own driver prints to the screen only). RUN.BAT runs the install,
"LOMSAP /KUR ..." in one mode and the screen with its keys redirected,
"LOMSAP < KEYS.IN", in the other.

A SIGKILL of qemu is a power cut for the guest: every sector write DOS had
issued and qemu had completed is in the image file (the raw image without a
cache of qemu's own: each completed write has gone to the host kernel, which
outlives qemu), what DOS still held in its buffers is lost.

First, per variant, an uncut install gives the drive C to expect and the
install's timeline: CALLS.COM, loaded before it, writes a letter to the debug
console for each file call (create, write, close, remove, rename, run,
flush). Each cut is a moment drawn evenly from that timeline by a seeded
generator (half of them from the first rename on, the last seconds, where
the four files are committed) and is made as many seconds after the same
call in its own run, whatever the emulator's speed. Then:
  - fsck.fat -n of the partition;
  - the state of C:\\CONFIG.SYS, C:\\AUTOEXEC.BAT, C:\\TCP.BAT and
    C:\\NET\\SYSTEM.INI: old, new, only under .$$Y (the whole new content
    under the program's own name, waiting for its commit), missing, empty
    or partial;
  - a fresh boot from the cut disk: did DOS carry out CONFIG.SYS (NULDRV's
    line on the debug console) and AUTOEXEC.BAT to its last line (QEXIT
    ends qemu)? Without AUTOEXEC.BAT FreeDOS waits at its date prompt: a
    boot that does not end in time had none;
  - a second install (booted from the floppy, as the cut disk may boot no
    more; the interpreter still comes from C:\COMMAND.COM, which no cut
    touches, as loading it from a floppy for every command is slow), whose
    drive C must be the uncut install's byte for byte (each file as after
    one uncut install or after two: see against_uncut), with fsck.fat clean
    after it.

The test fails when a cut leaves CONFIG.SYS or AUTOEXEC.BAT empty or
partial, when a second install does not end with errorlevel 0, leaves fsck
errors (other than lost clusters that the cut left) or another drive C than
the uncut install's, or when more than MAX_SHARE_WITHOUT of the fresh boots
come up without a start-up file.

  powercut.py --image FREEDOS.IMG --com LOMSAP.COM --work DIR
              [--cuts N] [--seed S] [--jobs J] [--at MODE,BUFFERS,N,SECONDS]...

--cuts, --seed and --jobs default to the environment's POWERCUT_CUTS,
POWERCUT_SEED and POWERCUT_JOBS, else 48 cuts, seed 17 and a qemu for each
core, four at most. The seed is printed: the same seed gives the same
variants and moments (on the uncut install's timeline, which is measured
anew, so a cut may fall a call earlier or later); --at repeats one cut as
its line names it, after the same call.

Exit status: 0 pass, 1 fail (also where qemu, mtools, fsck.fat or the boot
floppy is missing).
"""
import argparse
import concurrent.futures
import math
import os
import random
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

FILES = ("config.sys", "autoexec.bat", "tcp.bat", "net/system.ini")
STATES = ("old", "new", "only .$$Y", "missing", "empty", "partial")
MODES = {"kur": "LOMSAP %s" % " ".join(dostest.KUR), "screen": "LOMSAP < KEYS.IN"}
BUFFERS = (2, 40)

# The share of fresh boots that may come up without CONFIG.SYS or
# AUTOEXEC.BAT. A rename cannot replace a name on FAT: the old file is
# removed, then the .$$Y takes its name, and a cut between the sector writes
# of the two leaves the name missing. With the removal and the rename back
# to back in the program that is a few milliseconds of an install of a few
# seconds: 9 of 480 cuts in three sweeps, with half of the cuts in the
# commits (while the name waited for the interpreter's ren it was 48 of
# 160). At 1 in 50, more than 5 of 48 cuts (a tenth, rounded up) come about
# once in 3000 runs; a return of the wait gives some 14.
MAX_SHARE_WITHOUT = 0.1

# The share of cuts drawn from the install's last part, from its first
# rename on, where the four files are committed; the rest fall anywhere.
END_SHARE = 0.5

USER_CONFIG = ("FILES=20\r\nBUFFERS=%d\r\nDEVICE=C:\\DOS\\NULDRV.SYS\r\n"
               "SHELL=C:\\COMMAND.COM C:\\ /E:1024 /P\r\n")
USER_AUTOEXEC = ("@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS\r\nSET TEMP=C:\\DOS\r\n"
                 "IF EXIST B:\\RUN.BAT B:\\RUN.BAT\r\nC:\\DOS\\QEXIT\r\n")
# The user's own copies from before, of another boot configuration.
USER_CONFIG_BAK = "FILES=30\r\nDEVICE=C:\\QEMM\\QEMM386.SYS RAM\r\n"
USER_AUTOEXEC_BAK = "@ECHO OFF\r\nPATH C:\\DOS;C:\\QEMM\r\n"
OLD_TCP = ("C:\\NET\\net initialize\r\nC:\\NET\\net logon /yes\r\n"
           "net use g: \"\\\\ESKI\\ORTAK\"\r\n")
FLOPPY_CONFIG = "FILES=20\r\nBUFFERS=%d\r\nSHELL=C:\\COMMAND.COM C:\\ /E:1024 /P\r\n"
RUN_BAT = "\n".join(["@ECHO OFF", "B:", "B:\\CALLS", "B:\\MARK install", "%s",
                     "IF ERRORLEVEL 1 B:\\MARK errorlevel 1 or more", "B:\\MARK done",
                     "A:\\QEXIT", ""])
INSTALL_MARK, DONE_MARK = b"\n install\n", b"\n done\n"
CALL_LETTERS = b"CWZDRXF"
QEXIT_STATUS = 1        # isa-debug-exit: 1 + 2 * the byte QEXIT writes (0)


# ---------------------------------------------------------------- tools, disks

def build_tools(work):
    """fdtest's tools (QEXIT.COM among them), the hard disk's (the boot
    code, the do-nothing driver, MARK.COM) and CALLS.COM."""
    tools = fddisk.assemble_hd_tools(work)
    fddisk.assemble(tools, "calls", 0x100, "CALLS.COM")
    return tools


def user_drive(work, image, tools, buffers, fresh=False):
    """Drive C of the PC before the install: FreeDOS, the user's start-up
    files, a previous install's TCP.BAT and SYSTEM.INI (fresh: neither, and
    no C:\\NET)."""
    name = "c-%s-%d" % ("fresh" if fresh else "before", buffers)
    c = os.path.join(work, name)
    shutil.rmtree(c, ignore_errors=True)
    os.makedirs(os.path.join(c, "DOS"))
    if not fresh:
        os.makedirs(os.path.join(c, "NET"))
    for n in ("KERNEL.SYS", "COMMAND.COM"):
        dostest.mtools("mcopy", "-i", image, "::/" + n, os.path.join(c, n))
    for n in ("NULDRV.SYS", "MARK.COM", "QEXIT.COM"):
        shutil.copy(os.path.join(tools, n), os.path.join(c, "DOS", n))
    files = {"CONFIG.SYS": USER_CONFIG % buffers, "AUTOEXEC.BAT": USER_AUTOEXEC,
             "CONFIG.BAK": USER_CONFIG_BAK, "AUTOEXEC.BAK": USER_AUTOEXEC_BAK,
             "TCP.BAT": OLD_TCP,
             "NET/SYSTEM.INI": open(os.path.join(ROOT, "demo", "net", "SYSTEM.INI"))
             .read().replace("SABLONPC", "ESKIPC")}
    if fresh:
        del files["TCP.BAT"], files["NET/SYSTEM.INI"]
    for n, text in files.items():
        with open(os.path.join(c, n), "w", newline="") as f:
            f.write(text.replace("\r\n", "\n").replace("\n", "\r\n"))
    img = os.path.join(work, name + ".img")
    dostest.make_hd(img, c)
    fddisk.make_bootable(img, tools)
    return img


def setup_floppy(work, com, tools, mode):
    """B:: LOMSAP.COM, the client template with NULDRV.SYS as its IFSHLP.SYS,
    the keys of the screen mode, MARK.COM, CALLS.COM and RUN.BAT."""
    d = os.path.join(work, "setup-%s.d" % mode)
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "demo", "net"), os.path.join(d, "NET"))
    shutil.copy(os.path.join(tools, "NULDRV.SYS"), os.path.join(d, "NET", "IFSHLP.SYS"))
    shutil.copy(com, os.path.join(d, "LOMSAP.COM"))
    for n in ("MARK.COM", "CALLS.COM"):
        shutil.copy(os.path.join(tools, n), d)
    with open(os.path.join(d, "KEYS.IN"), "wb") as f:
        f.write(b"\r\x1b")              # install, then leave
    with open(os.path.join(d, "RUN.BAT"), "wb") as f:
        f.write((RUN_BAT % MODES[mode]).replace("\n", "\r\n").encode("latin-1"))
    img = os.path.join(work, "setup-%s.img" % mode)
    fddisk.make_floppy(img, d)
    return img


def boot_floppy(work, image, tools, buffers):
    """A:: the FreeDOS floppy, booted for the second install only."""
    img = os.path.join(work, "boot-%d.img" % buffers)
    fddisk.make_boot(img, image, tools, "@echo off\nB:\\RUN.BAT\n", FLOPPY_CONFIG % buffers)
    return img


def blank_floppy(work):
    d = os.path.join(work, "blank.d")
    os.makedirs(d, exist_ok=True)
    img = os.path.join(work, "blank.img")
    fddisk.make_floppy(img, d, "BLANK")
    return img


def drive_c(img, out):
    """The files of the disk's partition, copied out to out: dostest.tree's
    map of them. Each file is copied on its own: mcopy -s gives up the whole
    copy at a file whose clusters the FAT does not hold, which a cut leaves;
    such a file comes out as far as mcopy could read it."""
    part = img + dostest.HD_PART
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    listing = dostest.mtools("mdir", "-/", "-b", "-i", part, "::/", check=False)
    for name in listing.decode("latin-1").splitlines():
        if not name.startswith("::/"):
            continue
        dst = os.path.join(out, *name[3:].rstrip("/").split("/"))
        if name.endswith("/"):
            os.makedirs(dst, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            dostest.mtools("mcopy", "-n", "-m", "-i", part, name, dst, check=False)
    return dostest.tree(out)


def fsck(img, work):
    """fsck.fat -n of the disk's partition (cut out into a file of its own):
    None when clean, else its report."""
    part = os.path.join(work, "part.img")
    with open(img, "rb") as f, open(part, "wb") as o:
        f.seek(dostest.HD_OFFSET)
        shutil.copyfileobj(f, o)
    p = subprocess.run(["fsck.fat", "-n", part], stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
    os.remove(part)
    if p.returncode == 0:
        return None
    # Its first line names fsck.fat, its last counts the files.
    lines = p.stdout.decode(errors="replace").splitlines()[1:-1]
    return "\n".join(l for l in lines if l.strip() and not l.startswith("Leaving")) or "?"


LOST = re.compile(r"Reclaimed (\d+) unused clusters? \(\d+ bytes\)\.$")


def lost_clusters(report):
    """The clusters in use without a file that a report of fsck() names,
    and whether it names nothing else."""
    lines = report.splitlines() if report else []
    return (sum(int(m.group(1)) for m in map(LOST.match, lines) if m),
            all(LOST.match(l) for l in lines))


# ---------------------------------------------------------------- qemu

def qemu(work, name, a, b, c, boot, timeout, cut=None, prefix=()):
    """Boots (boot "c": the hard disk, "a": the floppy) and waits for the end,
    for at most timeout seconds, or, given cut = (n, seconds), kills qemu
    that many seconds after the nth letter of CALLS.COM since RUN.BAT's
    "install" mark (the first is 0); prefix: a command that runs qemu. Returns the end ("exit", "cut",
    "timeout", or qemu's status), the marks (lines) of the debug console and
    the install's letters, each with its time since the "install" mark."""
    con = os.path.join(work, name + ".con")
    if os.path.exists(con):
        os.remove(con)
    argv = list(prefix) + ["qemu-system-i386", "-accel", "tcg", "-cpu", "qemu32", "-m", "16",
            "-display", "none", "-vga", "std", "-no-reboot",
            "-drive", "file=%s,if=floppy,index=0,format=raw" % a,
            "-drive", "file=%s,if=floppy,index=1,format=raw" % b,
            "-drive", "file=%s,if=ide,index=0,format=raw" % c,
            "-boot", boot, "-debugcon", "file:" + con,
            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    with open(os.path.join(work, name + ".log"), "wb") as log:
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                             stderr=subprocess.STDOUT, preexec_fn=fdqemu.die_with_parent)
    t0 = time.time()
    end, marked, letters, seen, cut_from = None, None, [], 0, None
    while end is None:
        time.sleep(0.002)
        now = time.time()
        text = open(con, "rb").read() if os.path.exists(con) else b""
        if marked is None and INSTALL_MARK in text:
            marked, seen = now, text.index(INSTALL_MARK) + len(INSTALL_MARK)
        if marked is not None:
            stop = text.find(DONE_MARK, seen)
            for ch in text[seen:stop if stop >= 0 else len(text)]:
                if ch in CALL_LETTERS:
                    letters.append((chr(ch), now - marked))
            seen = stop if stop >= 0 else len(text)
            if cut is not None and cut_from is None and len(letters) > cut[0]:
                cut_from = now
        status = p.poll()
        if status is not None:
            end = "exit" if status == QEXIT_STATUS else "status %d" % status
        elif cut_from is not None and now - cut_from >= cut[1]:
            p.kill()
            end = "cut"
        elif now - t0 > timeout:
            p.kill()
            end = "timeout"
    p.wait()
    text = open(con, "rb").read().decode("latin-1") if os.path.exists(con) else ""
    marks = [l.strip() for l in text.replace("\r", "\n").split("\n") if l.strip()]
    return end, marks, letters


def fresh_boot(work, d, img, timeout):
    """The cut disk booted as it is: (CONFIG.SYS carried out, the client's
    driver loaded, AUTOEXEC.BAT run to its last line)."""
    a, b = os.path.join(work, "a.img"), os.path.join(work, "b.img")
    shutil.copy(d["boot"], a)
    shutil.copy(d["blank"], b)
    end, marks, _ = qemu(work, "fresh", a, b, img, "c", timeout)
    return ("C:\\DOS\\NULDRV.SYS" in marks, "C:\\NET\\IFSHLP.SYS" in marks, end == "exit")


def install(work, d, variant, img, boot, cut=None, timeout=180):
    """An install on the disk img, booted from it (boot "c") or from the
    floppy ("a"): (its end, None or what went wrong, its letters)."""
    mode, buffers = variant
    a, b = os.path.join(work, "a.img"), os.path.join(work, "b.img")
    shutil.copy(d["boot-%d" % buffers], a)
    shutil.copy(d["setup-" + mode], b)
    end, marks, letters = qemu(work, "install-" + boot, a, b, img, boot, timeout, cut)
    wrong = None
    if end != "exit":
        wrong = end
    elif "errorlevel 1 or more" in marks or "done" not in marks:
        wrong = "errorlevel 1 or more"
    return end, wrong, letters


# ---------------------------------------------------------------- judging

def state(have, name, old, new):
    """What a cut left of a file, one of STATES."""
    data = have.get(name)
    if data is None:
        whole = have.get(name.rsplit(".", 1)[0] + ".$$y")
        return "only .$$Y" if whole == new else "missing"
    if data == old:
        return "old"
    if data == new:
        return "new"
    return "empty" if not data else "partial"


def against_uncut(have, r):
    """The differences of a drive C from the uncut install's. An install on
    an installed PC ends CONFIG.SYS's device line, which the first one
    wrote last and without a line end, with CR LF: each file may be as
    after one uncut install or as after two."""
    problems = []
    for n in sorted(set(have) | set(r["new"])):
        if have.get(n, 0) not in (r["new"].get(n, 0), r["again"].get(n, 0)):
            problems.append("C:\\%s: %s" % (n.upper().replace("/", "\\"), (
                "not there after the uncut install" if n not in r["new"] else
                "missing" if n not in have else
                "another content (%d bytes; the uncut install's %d)" % (
                    len(have[n] or b""), len(r["new"][n] or b"")))))
    return problems


def judge_cut(work, d, ref, variant, cut):
    """One cut: its install cut, fsck, the states, a fresh boot, a second
    install. Returns the record of what was seen."""
    os.makedirs(work, exist_ok=True)
    img = os.path.join(work, "c.img")
    shutil.copy(d["disk-%d" % variant[1]], img)
    r = ref[variant]
    rec = {"variant": variant, "end": install(work, d, variant, img, "c", cut=cut)[0]}
    rec["fsck_cut"] = fsck(img, work)
    shutil.copy(img, os.path.join(work, "c-cut.img"))     # as the cut left it
    have = drive_c(img, os.path.join(work, "c-cut"))
    rec["states"] = {n: state(have, n, r["old"].get(n), r["new"][n]) for n in FILES}
    rec["temporary"] = sorted(n for n in have if n.endswith(".$$$"))
    rec["whole"] = sorted(n for n in have if n.endswith(".$$y"))
    rec["zero_copies"] = sorted(n for n in have if n.startswith("net/") and have[n] == b""
                                and r["new"].get(n))
    rec["config"], rec["driver"], rec["autoexec"] = fresh_boot(work, d, img, r["boot_timeout"])
    _, rec["second"], _ = install(work, d, variant, img, "a")
    rec["fsck_second"] = fsck(img, work)
    # A cluster that the FAT holds in use though no file has it (the FAT's
    # sector was written, the directory's not yet) is the disk checker's to
    # give back: no install can tell it from a file's. The second install
    # may keep the cut's, but must add none.
    cut_lost, _ = lost_clusters(rec["fsck_cut"])
    second_lost, only = lost_clusters(rec["fsck_second"])
    rec["lost_kept"] = only and 0 < second_lost <= cut_lost
    if rec["lost_kept"]:
        rec["fsck_second"] = None
    rec["mismatch"] = against_uncut(drive_c(img, os.path.join(work, "c-second")), r)
    odd = set(rec["states"].values()) - {"old", "new", "only .$$Y"}
    if not (odd or rec["fsck_cut"] or rec["mismatch"] or rec["second"] or rec["fsck_second"]):
        shutil.rmtree(work, ignore_errors=True)     # nothing to look at later
    return rec


def reference(work, d, variant):
    """The uncut install of a variant, with fresh boots before and after it
    that must show each mark, then a second uncut install: drive C before,
    after one install and after two, the install's letters with their
    times, and the time a boot may take."""
    os.makedirs(work, exist_ok=True)
    img = os.path.join(work, "c.img")
    shutil.copy(d["disk-%d" % variant[1]], img)
    problems = []
    t0 = time.time()
    before = fresh_boot(work, d, img, 120)
    boot_time = time.time() - t0
    if before != (True, False, True):
        problems.append("the fresh boot before the install: CONFIG.SYS carried out %s, "
                        "IFSHLP.SYS loaded %s, AUTOEXEC.BAT to its end %s" % before)
    trees = [drive_c(img, os.path.join(work, "c-old"))]
    _, wrong, letters = install(work, d, variant, img, "c")
    if wrong:
        problems.append("the uncut install: " + wrong)
    after = fresh_boot(work, d, img, 120)
    if after != (True, True, True):
        problems.append("the fresh boot after the install: CONFIG.SYS carried out %s, "
                        "IFSHLP.SYS loaded %s, AUTOEXEC.BAT to its end %s" % after)
    what = "the uncut install"
    for n in ("new", "again"):
        if n == "again":
            what = "the install on the installed PC"
            _, wrong, _ = install(work, d, variant, img, "a")
            if wrong:
                problems.append("%s: %s" % (what, wrong))
        trees.append(drive_c(img, os.path.join(work, "c-" + n)))
        fs = fsck(img, work)
        if fs:
            problems.append("fsck.fat after %s:\n%s" % (what, fs))
    if not letters:
        problems.append("no letters of CALLS.COM in the install")
    # A boot that has not ended in three times a normal one's time (and at
    # least 20 s) stands at the date prompt.
    return {"old": trees[0], "new": trees[1], "again": trees[2], "letters": letters,
            "boot_timeout": max(20, 3 * boot_time)}, problems


# ---------------------------------------------------------------- plan, table

def plan(seed, cuts):
    """Each cut's variant and two numbers from [0, 1) that cut_at turns into
    its moment."""
    rng = random.Random(seed)
    variants = [(m, b) for m in MODES for b in BUFFERS]
    return [(variants[i % len(variants)], rng.random(), rng.random()) for i in range(cuts)]


def cut_at(p, letters):
    """A cut of the plan as (n, seconds) for qemu(): a moment drawn evenly
    from the uncut install's time, as a power cut comes, and tied to the
    last letter before it, so that a slower or faster emulator still cuts
    between the same two calls. END_SHARE of the cuts fall from the first
    rename on, where the four files are committed, the rest anywhere."""
    _, end, where = p
    first = next((t for ch, t in letters if ch == "R"), 0) if end < END_SHARE else 0
    t = first + where * (letters[-1][1] + 0.1 - first)
    n = max([i for i, (_, at) in enumerate(letters) if at <= t] or [0])
    return n, max(0.0, t - letters[n][1])


def table(recs):
    lines = ["%-18s" % "file" + "".join("%11s" % s for s in STATES)]
    for n in FILES:
        counts = [sum(1 for r in recs if r["states"][n] == s) for s in STATES]
        lines.append("%-18s" % ("C:\\" + n.upper().replace("/", "\\")) +
                     "".join("%11d" % c for c in counts))
    def by_buffers(test):
        return "%d (%s)" % (sum(1 for r in recs if test(r)), ", ".join(
            "BUFFERS=%d: %d of %d" % (b, sum(1 for r in recs if r["variant"][1] == b and test(r)),
                                      sum(1 for r in recs if r["variant"][1] == b))
            for b in BUFFERS))

    lines += [
        "cuts: %d (%d ended before the cut)" % (len(recs),
                                                sum(1 for r in recs if r["end"] != "cut")),
        "fresh boots without CONFIG.SYS: " + by_buffers(lambda r: not r["config"]),
        "fresh boots that did not run AUTOEXEC.BAT to its end: " + by_buffers(
            lambda r: not r["autoexec"]),
        "fresh boots with CONFIG.SYS but not the client's driver: %d" % sum(
            1 for r in recs if r["config"] and not r["driver"]),
        "cuts that left a .$$$: %d, a .$$Y: %d" % (sum(1 for r in recs if r["temporary"]),
                                                   sum(1 for r in recs if r["whole"])),
        "client files at 0 bytes after the cut: %d" % sum(1 for r in recs if r["zero_copies"]),
        "fsck.fat errors after the cut: %d" % sum(1 for r in recs if r["fsck_cut"]),
        "cuts whose lost clusters the second install kept: %d" % sum(
            1 for r in recs if r["lost_kept"]),
        "second installs that failed (hang, errorlevel): %d" % sum(
            1 for r in recs if r["second"]),
        "fsck.fat errors after the second install: %d" % sum(
            1 for r in recs if r["fsck_second"]),
        "second installs whose drive C is not the uncut one's: %d" % sum(
            1 for r in recs if r["mismatch"]),
    ]
    return "\n".join(lines)


def variant_name(v):
    return "%s, BUFFERS=%d" % v


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--image", required=True, help="the FreeDOS boot floppy")
    ap.add_argument("--com", required=True, help="LOMSAP.COM")
    ap.add_argument("--work", required=True)
    ap.add_argument("--cuts", type=int, default=int(os.environ.get("POWERCUT_CUTS", "48")))
    ap.add_argument("--seed", type=int, default=int(os.environ.get("POWERCUT_SEED", "17")))
    # One qemu a core (of those this process may use), four at most.
    ap.add_argument("--jobs", type=int, default=int(os.environ.get(
        "POWERCUT_JOBS", min(4, len(os.sched_getaffinity(0))))))
    ap.add_argument("--at", action="append", default=[], metavar="MODE,BUFFERS,N,SECONDS",
                    help="instead of the plan, the cut that a cut line names (\"kur, "
                    "BUFFERS=2, 0.003 s after call 260\" is kur,2,260,0.003); repeatable")
    args = ap.parse_args()
    args.image, args.com, work = (os.path.abspath(p) for p in (args.image, args.com, args.work))
    why = fdtest.usable(args)
    if why:
        print("FAILED: %s\n(install it, or leave the DOS tests out: ctest -LE dos)" % why)
        return 1
    work = os.path.join(work, "powercut")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    given = [cut.split(",") for cut in args.at]
    print("power cuts: seed %d (POWERCUT_SEED=%d repeats it), %d cuts, %d at a time" % (
        args.seed, args.seed, len(given) or args.cuts, args.jobs), flush=True)
    t_start = time.time()
    tools = build_tools(work)
    d = {"blank": blank_floppy(work)}
    for b in BUFFERS:
        d["disk-%d" % b] = user_drive(work, args.image, tools, b)
        d["boot-%d" % b] = boot_floppy(work, args.image, tools, b)
    d["boot"] = d["boot-%d" % BUFFERS[0]]
    for m in MODES:
        d["setup-" + m] = setup_floppy(work, args.com, tools, m)
    variants = [(m, b) for m in MODES for b in BUFFERS
                if not given or [m, str(b)] in [g[:2] for g in given]]
    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    refs = {v: pool.submit(reference, os.path.join(work, "ref-%s-%d" % v), d, v)
            for v in variants}
    ref, problems = {}, []
    for v in variants:
        ref[v], p = refs[v].result()
        problems += ["%s: %s" % (variant_name(v), x) for x in p]
        lt = ref[v]["letters"]
        print("uncut install, %s: %.1f s, %d calls, the first rename after %.1f s" % (
            variant_name(v), lt[-1][1] if lt else 0, len(lt),
            next((t for ch, t in lt if ch == "R"), 0)), flush=True)
    if problems:
        print("FAILED before the cuts:\n  " + "\n  ".join(problems))
        return 1
    if given:
        todo = [((m, int(b)), (int(n), float(secs))) for m, b, n, secs in given]
    else:
        todo = [(p[0], cut_at(p, ref[p[0]]["letters"])) for p in plan(args.seed, args.cuts)]
    jobs = {i: (v, at, pool.submit(judge_cut, os.path.join(work, "cut-%03d" % i), d, ref, v, at))
            for i, (v, at) in enumerate(todo)}
    recs = []
    for i, (v, at, fut) in sorted(jobs.items()):
        r = fut.result()
        recs.append(r)
        bad = []
        for n in FILES[:2]:
            if r["states"][n] in ("empty", "partial"):
                bad.append("C:\\%s %s" % (n.upper(), r["states"][n]))
        if r["second"]:
            bad.append("second install: " + r["second"])
        if r["fsck_second"]:
            bad.append("fsck.fat after the second install:\n      " +
                       r["fsck_second"].replace("\n", "\n      "))
        if r["mismatch"]:
            bad.append("drive C after the second install is not the uncut one's:\n      " +
                       "\n      ".join(r["mismatch"][:8]))
        print("cut %d: %s, %.3f s after call %d of %d: %s; boot: %s%s; %s%s" % (
            i, variant_name(v), at[1], at[0], len(ref[v]["letters"]),
            ", ".join(r["states"][n] for n in FILES),
            "CONFIG.SYS" if r["config"] else "no CONFIG.SYS",
            ", AUTOEXEC.BAT" if r["autoexec"] else ", no AUTOEXEC.BAT",
            "fsck.fat after the cut: " + r["fsck_cut"].replace("\n", "; ") if r["fsck_cut"]
            else "fsck.fat clean after the cut",
            "".join("\n    " + b for b in bad)), flush=True)
        problems += ["cut %d: %s" % (i, b.split("\n")[0]) for b in bad]
    pool.shutdown()
    print("\n" + table(recs))
    without = sum(1 for r in recs if not r["config"] or not r["autoexec"])
    bound = math.ceil(MAX_SHARE_WITHOUT * len(recs))
    if without > bound:
        problems.append("%d fresh boots without a start-up file (at most %d)" % (without, bound))
    print("%.0f s, seed %d" % (time.time() - t_start, args.seed))
    if problems:
        print("FAILED:\n  " + "\n  ".join(problems))
        return 1
    print("power cuts: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
