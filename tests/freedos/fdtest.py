#!/usr/bin/env python3
"""Runs LOMSAP.COM on a real DOS, FreeDOS (its kernel and a command
interpreter: FreeCOM, or SvarCOM with --interp svarcom, whichever the boot
floppy holds), booted headless in qemu, and the Linux build on the same
input, and compares them.

  fdtest.py --case NAME ...    a case of tests/dos/cases/ (same format as for
                               DOSBox): drive C byte for byte and the screen
                               cell for cell against the Linux build
  fdtest.py --special NAME ... one of the FreeDOS cases of SPECIAL below

Disks in qemu: A: the FreeDOS boot floppy (--image) with our CONFIG.SYS,
AUTOEXEC.BAT and small tools (tests/freedos/tools, assembled here); B: a
floppy with the start directory, LOMSAP.COM, LOMSAPT.COM and the keys; C: a
32 MB partitioned hard disk (or a small FAT12 one) made with mtools from the
case's c/. AUTOEXEC.BAT runs the program, writes its exit code to A:, and
QEXIT flushes DOS's buffers and ends qemu through its isa-debug-exit device.
A run that does not end in time is a hang: qemu is killed by its pid.

The text screen is read through the qemu monitor (pmemsave of B800:0000 and
of the BIOS data area) in the Linux build's dump format; typed keys go
through the monitor's sendkey, that is the BIOS keyboard.

Exit status: 0 pass, 1 fail (also where qemu, mtools or the boot floppy is
missing: the message says what to do).
"""
import argparse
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
sys.path.insert(0, HERE)
import dostest  # noqa: E402  (key notation, fixtures, tree comparison)
from fddisk import *  # noqa: E402,F401,F403  (disks)
from fdqemu import *  # noqa: E402,F401,F403  (qemu, keys)
from fdscreen import *  # noqa: E402,F401,F403  (screens)


# ---------------------------------------------------------------- case runs

def redirected(args, case, work, keys, readonly=(), expect_screen=True, **opts):
    """The keys from a file: drive C and the exit code against the Linux
    build (0 after the final Esc, 3 when the keys run out first), then the
    screen of LOMSAPT.COM (the keys without their final Esc, or the case's
    screen.txt) against the Linux build's dump."""
    problems = []
    c_dir, start = dostest.prepare(case, work, "fixture")
    kb = key_bytes(keys)
    want_rc = dostest.expected_rc(kb)
    from_c = opts.get("from_c", False)
    res = boot(args, os.path.join(work, "dos"), Setup(c_dir, start, kb, readonly=readonly,
                                                       **opts))
    problems += ended("FreeDOS", res, want_rc)
    hc, hs = dostest.prepare(case, work, "host")
    dostest.host_read_only(hc, readonly)
    hrc, _ = dostest.run_host(args.host, hc, hc if from_c else hs, kb)
    if str(hrc) != want_rc:
        problems.append("host: exit status %d, expected %s" % (hrc, want_rc))
    problems += dostest.compare_trees(res["c_out"], hc)
    problems += ["FreeDOS: " + p for p in dostest.check_expect(case, res["c_out"])]
    fixture, have = dostest.tree(c_dir), dostest.tree(res["c_out"])
    problems += ["FreeDOS: read-only C:\\%s was changed" % n for n in readonly
                 if have.get(n.lower()) != fixture.get(n.lower())]
    problems += ["FreeDOS: " + p for p in dostest.attribute_problems(res["part"],
                                                                     opts.get("attrib", ()))]
    if not expect_screen:
        return problems, res
    screen_path = os.path.join(case, "screen.txt")
    if os.path.exists(screen_path):
        skeys = parse_keys(open(screen_path).read())
    else:
        skeys = keys[:-1] if want_rc == "0" else keys
    sb = key_bytes(skeys)
    sc, ss = dostest.prepare(case, work, "fixture-screen")
    sres = boot(args, os.path.join(work, "dos-screen"),
                Setup(sc, ss, sb, command="LOMSAPT < KEYS.IN", readonly=readonly, **opts))
    if sres["screen_dmp"] is None:
        problems.append("FreeDOS screen run: no SCREEN.DMP (exit code %s%s)" % (
            sres["rc"], ", hung" if sres["hang"] else ""))
    else:
        problems += compare_dumps(sres["screen_dmp"].decode("utf-8", "replace"),
                                  host_screen(args, case, work, sb, readonly, from_c),
                                  "end of input")
    return problems, res


def typed(args, case, work, keys, install_keys=(), storm=None, config=None):
    """The keys typed through the BIOS keyboard. Before the first key and
    after every key the screen must come to the Linux build's screen after
    the same keys, and stay so for a while (keys only a keyboard can give,
    Ctrl-C and Ctrl-Break, must leave nothing). The screens wanted are known
    beforehand, so a slow emulator is waited for instead of being taken
    mid-drawing. While an install runs (after a key of install_keys) every
    frame is checked with steady_screen, and storm keys are typed all the
    while."""
    problems = []
    c_dir, start = dostest.prepare(case, work, "fixture")
    want = [host_screen(args, case, work, key_bytes(keys[:i])) for i in range(len(keys))]
    shots = []

    def reach(q, target, hold, limit=45, during=None):
        """Polls the screen until it equals target and has stayed so for
        hold seconds; the last screen seen (target, or what stood there when
        limit ran out, or it changed again)."""
        t0, since, n, d = time.time(), None, 0, None
        while time.time() - t0 < limit and q.alive():
            d = q.screen()
            if during is not None:
                during.append(d)
                if storm:
                    q.cmd("sendkey %s" % storm[n % len(storm)])
                    n += 1
            if d != target:
                if since is not None:
                    return d     # it was reached, then changed again
            elif since is None:
                since = time.time()
            elif time.time() - since >= hold:
                return d
            time.sleep(0.05)
        return d

    def typist(q, res):
        shot = reach(q, want[0], 1.0, limit=90)
        shots.append((0, shot, None))
        if shot != want[0]:
            res["gave_up"] = True
            return
        for i, k in enumerate(keys):
            q.cmd("sendkey %s" % sendkey_name(k))
            if i == len(keys) - 1:
                return
            during = [] if i in install_keys else None
            shot = reach(q, want[i + 1], 1.5 if isinstance(k, tuple) else 0.5, during=during)
            shots.append((i + 1, shot, during))
            if shot != want[i + 1]:
                res["gave_up"] = True
                return

    res = boot(args, os.path.join(work, "dos"),
               Setup(c_dir, start, command="LOMSAP", config=config), typist=typist, timeout=300)
    problems += ended("FreeDOS", res, shown="FreeDOS (typed)")
    hc, hs = dostest.prepare(case, work, "host")
    if dostest.run_host(args.host, hc, hs, key_bytes(keys))[0] != 0:
        problems.append("host: exit status not 0")
    problems += dostest.compare_trees(res["c_out"], hc)
    if len(shots) < len(keys):
        problems.append("the screen did not come to the Linux build's after %d of %d keys" % (
            len(shots) - 1, len(keys) - 1))
    for i, shot, during in shots:
        what = "after key %d (%s)" % (i, sendkey_name(keys[i - 1])) if i else "at the start"
        problems += compare_dumps(shot or "", want[i], what)
        if during is not None:
            print("%s: %d frames taken while the install ran" % (what, len(during)))
            if not during:
                problems.append("no frame was taken while the install ran")
            problems += steady_screen(during, shots[i - 1][1], want[i])
    return problems, res


def kur_case(args, case, work):
    """The case's install without the screen (its kur.txt): LOMSAP /KUR with
    its report on the boot floppy, against the case's lines and errorlevel,
    and drive C against the host's --install (install.txt)."""
    c_dir, start = dostest.prepare(case, work, "kur-fixture")
    ro = dostest.read_only(case)
    res = boot(args, os.path.join(work, "dos-kur"),
               Setup(c_dir, start, command="LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR),
                     readonly=ro))
    say_run("FreeDOS, LOMSAP /KUR", res)
    if res["hang"]:
        return ["FreeDOS /KUR hung; its screen:\n%s" % res["hang_screen"]]
    out = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1")
    problems = dostest.kur_problems(case, "FreeDOS /KUR", res["rc"], out, "kur.txt")
    hc, hs = dostest.prepare(case, work, "kur-host")
    dostest.host_read_only(hc, ro)
    hrc, hout = dostest.host_kur(args.host, hc, hs)
    problems += dostest.kur_problems(case, "host --install", hrc, hout, "install.txt")
    problems += ["/KUR against --install: " + p for p in dostest.compare_trees(res["c_out"], hc)]
    fixture, have = dostest.tree(c_dir), dostest.tree(res["c_out"])
    return problems + ["FreeDOS /KUR: read-only C:\\%s was changed" % n for n in ro
                       if have.get(n.lower()) != fixture.get(n.lower())]


def say_run(what, res):
    print("%s: %s, exit code %s, %.1f s, %s" % (
        what, "HUNG (killed)" if res["hang"] else "ended", res["rc"], res["elapsed"],
        res["mem"] or "free memory unknown"))


def ended(what, res, want="0", rc_word="exit code", shown=None):
    """Prints the run's line (under shown, else what); the problems with
    its end: a hang, with the screen it stood at, or an exit code other
    than want."""
    say_run(shown or what, res)
    if res["hang"]:
        return ["%s hung; its screen:\n%s" % (what, res["hang_screen"])]
    if res["rc"] != want:
        return ["%s: %s %s, expected %s" % (what, rc_word, res["rc"], want)]
    return []


def full_disk(args, case, work):
    """Drive C a small FAT12 disk filled to a few levels of free space, on
    the screen and by LOMSAP /KUR (its report on A:): each start-up file
    comes out as the old one or the whole new one (the host's run on an
    unlimited disk), no temporary file is left, and the file system
    is clean. Each of /KUR's lines of the four files says what the disk
    holds: done where the new file is there, kept where the old one is,
    not written where there was none; nothing is said to have failed to be
    read, and a file the disk had no room for says so."""
    problems = []
    c_old, s_old = dostest.prepare(case, work, "old")
    old = dostest.tree(c_old)
    new = {}
    for how, argv in (("screen", []), ("kur", dostest.HOST_KUR)):
        c_new, s_new = dostest.prepare(case, work, "new-" + how)
        p = subprocess.run([args.host, "--drive-c", c_new] + argv, cwd=s_new, input=b"\r\x1b",
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        if p.returncode != 0:
            problems.append("the host's %s install: status %d" % (how, p.returncode))
        new[how] = dostest.tree(c_new)
    results = {}

    def one(free, how):
        c, s = dostest.prepare(case, work, "fx-%s-%d" % (how, free))
        command = "LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR) if how == "kur" else "LOMSAP < KEYS.IN"
        results[free, how] = boot(args, os.path.join(work, "free-%s-%d" % (how, free)),
                                  Setup(c, s, b"\r\x1b", command=command, hd_kb=1008, fill_free=free))

    levels = [0, 1536, 4608, 9216]
    runs = [(f, h) for f in levels for h in ("screen", "kur")]
    threads = [threading.Thread(target=one, args=r) for r in runs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    files = {"C:\\CONFIG.SYS": "config.sys", "C:\\AUTOEXEC.BAT": "autoexec.bat",
             "C:\\TCP.BAT": "tcp.bat", "C:\\NET\\SYSTEM.INI": "net/system.ini"}
    said_full = 0
    for free, how in runs:
        res = results[free, how]
        tag = "%d bytes free%s" % (free, ", /KUR" if how == "kur" else "")
        say_run("FreeDOS, " + tag, res)
        if res["hang"]:
            problems.append("%s: hung" % tag)
            continue
        got = dostest.tree(res["c_out"])
        for name in files.values():
            if got.get(name) not in (old.get(name), new[how].get(name)) or \
                    (name not in got and name in old):
                problems.append("%s: C:\\%s is neither the old nor the new one" % (
                    tag, name.upper().replace("/", "\\")))
        left = [n for n in got if n.endswith((".$$y", ".$$$"))]
        if left:
            problems.append("%s: left behind: %s" % (tag, ", ".join(left)))
        problems += fsck_problems(res["part"].split("@@")[0], os.path.join(work, "free-%s-%d" % (how, free)),
                                  tag)
        if how != "kur":
            continue
        out = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
        lines = dict(l.split(": ", 1) for l in out.split("\n") if l.startswith("C:\\") and ": " in l)
        if "okunamadi" in out:
            problems.append("%s: a read is said to have failed, on a disk that only ran full:\n%s" % (tag, out))
        for dos_name, name in files.items():
            line = lines.get(dos_name)
            if line is None:
                problems.append("%s: no line for %s:\n%s" % (tag, dos_name, out))
                continue
            said_full += line.endswith(": disk dolu")
            if line in ("degisti", "degismedi", "yazildi (yeni)"):
                true = got.get(name) == new[how].get(name)
            elif line.startswith("eski haliyle kaldi: "):
                true = name in old and got.get(name) == old[name]
            elif line.startswith("yazilmadi: "):
                true = name not in old and name not in got
            else:
                true = False
            if not true:
                problems.append("%s: %s: %s, but the disk holds %s" % (
                    tag, dos_name, line, "nothing" if name not in got else
                    "the new one" if got[name] == new[how].get(name) else
                    "the old one" if got[name] == old.get(name) else "another file"))
        if free == 0 and lines.get("C:\\NET\\SYSTEM.INI") not in (
                "yazilmadi: disk dolu", "yazilmadi: dosya yok"):
            problems.append("%s: the settings file on a full disk: %r" % (
                tag, lines.get("C:\\NET\\SYSTEM.INI")))
    if not said_full:
        problems.append("no file was said to have found the disk full")
    return problems, None


def dry_full(args, case, work):
    """LOMSAP /KUR /DENE, then LOMSAP /KUR, on a small FAT12 disk and on a
    32 MB FAT16 one at every cluster of free space (512 bytes, 1 KiB) from
    none to past what the install takes, with a file of 4 KiB in net\\: each
    step line of the dry run is the real run's, but for one hedged
    (" (diskte yer kalirsa)"), which may be that step's failure; the same
    errorlevel where no hedged step failed. Prints how many points were
    tried and how many mispredicted."""
    problems = []
    c_dir, start = dostest.prepare(case, work, "fixture")
    # A file of 4 KiB beside the client's: a step that takes much of the
    # room, and the steps after it.
    with open(os.path.join(start, "net", "BIG.DAT"), "wb") as f:
        f.write(bytes(range(256)) * 16)
    hedge = " (diskte yer kalirsa)"
    levels = [(1008, f) for f in range(0, 18 * 1024, 512)] + [(None, f) for f in range(0, 19 * 1024, 1024)]
    results = {}
    gate = threading.Semaphore(4)

    def one(level):
        kb, free = level
        dry = ("LOMSAP %s /DENE >A:\\DRY.TXT\nif errorlevel 1 goto dry1\n"
               "goto dry0\n:dry1\necho x>A:\\DRYRC.TXT\n:dry0" % " ".join(dostest.KUR))
        with gate:
            results[level] = boot(args, os.path.join(work, "dry-%s-%d" % (kb or "fat16", free)),
                                  Setup(c_dir, start, command="LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR),
                                        hd_kb=kb, fill_free=free, pre=dry))

    threads = [threading.Thread(target=one, args=(f,)) for f in levels]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    wrong = {1008: 0, None: 0}
    for level in levels:
        res = results[level]
        kb, free = level
        tag = "%s, %d bytes free" % ("FAT12" if kb else "FAT16", free)
        if res["hang"]:
            problems.append("%s: hung" % tag)
            continue
        dry = (mtype(res["boot"], "::DRY.TXT") or b"").decode("latin-1").split("\r\n")
        real = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1").split("\r\n")
        dry = [l for l in dry[1:] if l.startswith("C:\\") or l.startswith("NET\\")]
        real = [l for l in real if l.startswith("C:\\") or l.startswith("NET\\")]
        bad = len(dry) != len(real) or not real
        failed_hedge = False
        for d, r in zip(dry, real):
            if d.endswith(hedge):
                d = d[:-len(hedge)]
                failed_hedge |= d != r and d.split(": ")[0] == r.split(": ")[0]
                bad |= d != r and d.split(": ")[0] != r.split(": ")[0]
            else:
                bad |= d != r
        dry_rc = "1" if mtype(res["boot"], "::DRYRC.TXT") is not None else "0"
        if not failed_hedge and dry_rc != str(res["rc"]).strip():
            bad = True
        if bad:
            wrong[kb] += 1
            problems.append("%s: the dry run (errorlevel %s) said\n  %s\nthe real run (%s)\n  %s" % (
                tag, dry_rc, "\n  ".join(dry), res["rc"], "\n  ".join(real)))
    for kb, name in ((1008, "FAT12"), (None, "FAT16")):
        print("FreeDOS %s, /KUR /DENE against /KUR: %d points, %d mispredicted" % (
            name, sum(1 for k, _ in levels if k == kb), wrong[kb]))
    return problems, None


def step_names(out):
    return sorted(l.split(": ")[0] for l in out.split("\n") if l.startswith("C:\\"))


def screen_rows(dump):
    return [r.rstrip() for r in dump.split("\n")[:25]]


def screen_at(marker):
    """A typist that waits for a row reading marker (the batch then pauses),
    keeps the screen as "screen" and lets the batch go on: Enter for the
    pause, and for whatever an interpreter short of memory asks on the way."""
    def typist(q, res):
        t0 = time.time()
        while time.time() - t0 < 90 and q.alive():
            dump = q.screen()
            if marker in screen_rows(dump):
                res["screen"] = dump
                while time.time() - t0 < 90 and q.alive():
                    q.cmd("sendkey ret")
                    time.sleep(0.5)
                return
            time.sleep(0.1)
    return typist


def kur_on_console(args, c_dir, start, work, storm):
    """LOMSAP /KUR with its report on the console, after fifteen lines and
    ONCE, so that the report scrolls the screen; then SONRA and a pause.
    Returns the boot's result with "console", the screen at the pause. With
    storm, Ctrl-C is typed three times while the first copies are reported
    (BREAK ON, so that DOS looks for it at every call), and "console" is the
    last screen that still shows ONCE once the last step line stands: a
    Ctrl-C left over goes to the batch after the program, whose answer to
    it is the interpreter's."""
    pre = "cls\n" + "\n".join("echo ZEILE%02d" % i for i in range(15)) + "\necho ONCE"

    def typist(q, res):
        t0, typed, last = time.time(), 0, None
        while time.time() - t0 < 90 and q.alive():
            try:
                rows = screen_rows(q.screen())
            except OSError:
                break        # it ended (an interpreter that passed the Ctrl-C by)
            if storm and last is not None:
                if "ONCE" not in rows or time.time() - last[0] > 1:
                    break
                last = (last[0], rows)
            elif storm and any(r.startswith("C:\\TCP.BAT") for r in rows):
                last = (time.time(), rows)
            elif "SONRA" in rows:
                time.sleep(0.5)
                res["console"] = q.screen()
                q.cmd("sendkey ret")
                return
            elif storm and typed < 3 and 1 <= sum(r.startswith("C:\\") for r in rows) <= 4:
                q.cmd("sendkey ctrl-c")
                typed += 1
            else:
                time.sleep(0.05)
        if last is not None:
            res["console"] = "\n".join(last[1])
        res["gave_up"] = storm

    return boot(args, work, Setup(c_dir, start, command="LOMSAP %s" % " ".join(dostest.KUR),
                                  pre=pre, post="echo SONRA\npause",
                                  config=config_sys(args, first="BREAK=ON\r\n")),
                typist=typist)


def console_problems(res, out, storm):
    """A console run's screen against the redirected run's report: right
    below ONCE, the report's lines one a row, then (without storm) SONRA;
    no "^C" among them."""
    if "console" not in res:
        return ["the screen never came to the report's end"]
    rows = screen_rows(res["console"])
    want = ["ONCE"] + [l for l in out.split("\n") if l] + ([] if storm else ["SONRA"])
    at = rows.index("ONCE") if "ONCE" in rows else -1
    if at >= 0 and rows[at:at + len(want)] == want:
        return []
    return ["the console is not the report, one line a row below ONCE%s:\n%s" % (
        "" if storm else ", then SONRA", "\n".join(rows))]


def dry_diff(args, work, dry, real_c, c_dir, start):
    """/DENE's output dry on the drive c_dir, against --dry-run's on a copy:
    the same diff, byte for byte; and patch -p1 turns another copy into
    real_c, the real run's drive, but for the copies into C:\\NET."""
    problems = []
    hc, pc = os.path.join(work, "dry-host"), os.path.join(work, "dry-patched")
    for d in (hc, pc):
        shutil.rmtree(d, ignore_errors=True)
        shutil.copytree(c_dir, d)
    p = subprocess.run([args.host, "--drive-c", hc] + dostest.HOST_KUR + ["--dry-run"], cwd=start,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    at, host_at = dry.find(b"\n--- "), p.stdout.find(b"\n--- ")
    got = dry[at + 1:] if at >= 0 else b""
    if host_at < 0 or got != p.stdout[host_at + 1:]:
        problems.append("/DENE's diff is not --dry-run's:\n%s\n---\n%s" % (
            got.decode("latin-1"), p.stdout.decode("latin-1")))
    r = subprocess.run(["patch", "-p1", "-s", "--binary"], cwd=pc, input=got,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        problems.append("patch -p1 failed on /DENE's diff: " + r.stdout.decode("latin-1"))
    copied = {os.path.join("net", n.lower()) for n in os.listdir(os.path.join(start, "net"))}
    real, patched = dostest.tree(real_c), dostest.tree(pc)
    for name in sorted(set(real) | set(patched)):
        if real.get(name) != patched.get(name) and not (name in copied and name not in patched):
            problems.append("%s after patch -p1 of /DENE's diff is not the real run's" % name)
    return problems


NOTICE = "LOMSAP: komut yorumlayicisina bellek yetmiyor: dosyalari LOMSAP kopyaliyor"


def no_memory(args, work):
    """About 98 KB free (SvarCOM: 72 KB): the command interpreter cannot be
    loaded (EXEC fails for want of memory), or has under 64 KB, and the
    program makes md and the copies itself. The screen install and LOMSAP /KUR give the drive C of the
    Linux build, errorlevel 0, the same step lines after one line that
    says so. With 23 KB free LOMSAP.COM loads but has too little memory to
    run; it says so, and KUR.BAT takes its errorlevel for a step not done."""
    # SvarCOM loads with far less, and then ends without doing the
    # command: 72 KB left, under 64 KB of it for the interpreter.
    low = {"leave_kb": 72} if args.interp == "svarcom" else {"eat_kb": 400}
    problems, res = redirected(args, case_dir("fresh"), work, parse_keys("<Enter><Esc>"), **low)
    c_dir, start = dostest.prepare(case_dir("demo"), work, "fixture-kur")
    # The sources' time of last write from long ago: a copy keeps it, as
    # COPY's does.
    old = 988000000
    for n in os.listdir(os.path.join(start, "net")):
        os.utime(os.path.join(start, "net", n), (old, old))
    res = boot(args, os.path.join(work, "dos-kur"),
               Setup(c_dir, start, command="LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR),
                     **low))
    listing = dostest.mtools("mdir", "-i", res["part"], "::/NET", check=False).decode(errors="replace")
    stamp = time.strftime("%Y-%m-%d", time.localtime(old))
    new_times = [l for l in listing.splitlines()
                 if re.match(r"\S+\s+(EXE|COM|SYS)\s", l) and stamp not in l]
    if new_times:
        problems.append("LOMSAP /KUR: copies without their source's time (%s):\n%s" % (
            stamp, "\n".join(new_times)))
    problems += ended("LOMSAP /KUR", res, "0", rc_word="errorlevel",
                      shown="FreeDOS, LOMSAP /KUR")
    out = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
    hc, hs = dostest.prepare(case_dir("demo"), work, "host-kur")
    p = subprocess.run([args.host, "--drive-c", hc] + dostest.HOST_KUR, cwd=hs,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    problems += ["LOMSAP /KUR against --install: " + x
                 for x in dostest.compare_trees(res["c_out"], hc)]
    host_out = p.stdout.decode("latin-1").replace("\r\n", "\n")
    if step_names(out) != step_names(host_out):
        problems.append("LOMSAP /KUR: the step lines differ:\nFreeDOS:\n%s\nhost:\n%s" % (
            out, host_out))
    lines = out.split("\n")
    if lines[0] != NOTICE or lines.count(NOTICE) != 1:
        problems.append("LOMSAP /KUR: not one line %r first:\n%s" % (NOTICE, out))
    if args.interp == "svarcom":
        # With 23 KB SvarCOM itself cannot run the batch.
        return problems, res
    c_dir, start = dostest.prepare(case_dir("demo"), work, "fixture-kurbat")
    res = boot(args, os.path.join(work, "dos-kurbat"),
               Setup(c_dir, start, command="call KUR.BAT PC07", post="echo ENDE\npause",
                     leave_kb=23), typist=screen_at("ENDE"))
    rows = screen_rows(res.get("screen", ""))
    want = ["LOMSAP: yeterli bellek yok.", "Bir adim yapilamadi: yukaridaki satirlara bakin.",
            "ENDE"]
    problems += ended("KUR.BAT with 23 KB free", res, "1", rc_word="errorlevel",
                      shown="FreeDOS, KUR.BAT with 23 KB free")
    if not any(rows[i:i + 3] == want for i in range(len(rows))):
        problems.append("KUR.BAT with 23 KB free: not %s on the screen:\n%s" % (
            want, "\n".join(rows)))
    problems += ["KUR.BAT with 23 KB free: " + p
                 for p in dostest.compare_trees(res["c_out"], c_dir)]
    return problems, res


def unattended(args, work):
    """LOMSAP /KUR with the three values on the demo drive against the host's
    --install with the same values: drive C byte for byte, the same step
    lines, errorlevel 0, and /DENE before it the same step lines after a
    line that says it is a dry run, and the diff of --dry-run, which patch
    -p1 turns into the real run's drive C. Then on a
    disk whose every write fails: errorlevel 1, no question, no hang, drive
    C as it was. And the report on the console: the same lines, from where
    the cursor stood, scrolling as DOS output does, no "^C" for Ctrl-C typed
    meanwhile."""
    problems = []
    c_dir, start = dostest.prepare(case_dir("demo"), work, "fixture")
    out_lines, results = {}, {}

    def one(fails):
        # On the disk that takes its writes, the dry run first: the same
        # step lines and errorlevel as the real run after it (told through
        # labels, for SvarCOM's IF ERRORLEVEL).
        dry = "" if fails else ("LOMSAP %s /DENE >A:\\DRY.TXT\nif errorlevel 1 goto dry1\n"
                                "goto dry0\n:dry1\necho x>A:\\DRYRC.TXT\n:dry0" %
                                " ".join(dostest.KUR))
        results[fails] = boot(args, os.path.join(work, "dos-fails" if fails else "dos"),
                              Setup(c_dir, start, command="LOMSAP %s >A:\\OUT.TXT" %
                                    " ".join(dostest.KUR), hd_fails=fails, pre=dry))

    def console(name):
        results[name] = kur_on_console(args, c_dir, start, os.path.join(work, name),
                                       name == "ctrl-c")

    # The dry run of the demo with an AUTOEXEC.BAT of 40 KB, which its
    # memory holds: errorlevel 0, the step lines of the real run, nothing
    # changed.
    big_c, big_start = dostest.prepare(case_dir("demo"), work, "fixture-40k")
    with open(os.path.join(big_c, "AUTOEXEC.BAT"), "ab") as f:
        f.write((b"REM " + b"x" * 60 + b"\r\n") * (40 * 1024 // 66))

    def big():
        results["40k"] = boot(args, os.path.join(work, "dos-40k"),
                              Setup(big_c, big_start, command="LOMSAP %s /DENE >A:\\OUT.TXT" %
                                    " ".join(dostest.KUR)))

    threads = [threading.Thread(target=one, args=(f,)) for f in (False, True)]
    threads += [threading.Thread(target=console, args=(s,)) for s in ("console", "ctrl-c")]
    threads += [threading.Thread(target=big)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for fails in (False, True):
        res = results[fails]
        what = "FreeDOS" + (", every write failing" if fails else "")
        problems += ended(what, res, "1" if fails else "0", rc_word="errorlevel")
        out = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1")
        out_lines[fails] = out.replace("\r\n", "\n")
        if not fails:
            room = " (diskte yer kalirsa)"
            dry_bytes = mtype(res["boot"], "::DRY.TXT") or b""
            problems += dry_diff(args, work, dry_bytes, res["c_out"], c_dir, start)
            dry = dry_bytes.decode("latin-1").split("\r\n")
            steps = [l[:-len(room)] if l.endswith(room) else l for l in dry if l.startswith("C:\\")]
            if dry[0] != "Deneme: hicbir sey degistirilmez. Kurulum sunlari yapardi:":
                problems.append("/DENE's report does not begin by saying it is a dry run:\n" +
                                "\n".join(dry))
            if steps != [l for l in out_lines[fails].split("\n") if l.startswith("C:\\")]:
                problems.append("/DENE's steps are not the real run's:\n%s\n---\n%s" % (
                    "\n".join(steps), out_lines[fails]))
            if ((mtype(res["boot"], "::DRYRC.TXT") or b"").strip() == b"x") != (res["rc"] != "0"):
                problems.append("/DENE's errorlevel is not the real run's (%s)" % res["rc"])
        if fails:
            problems += ["%s: %s" % (what, p) for p in dostest.compare_trees(res["c_out"], c_dir)]
        else:
            hc, hs = dostest.prepare(case_dir("demo"), work, "host")
            p = subprocess.run([args.host, "--drive-c", hc] + dostest.HOST_KUR, cwd=hs,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            if p.returncode != 0:
                problems.append("host --install: status %d: %s" % (
                    p.returncode, p.stderr.decode(errors="replace")))
            problems += ["against --install: " + x
                         for x in dostest.compare_trees(res["c_out"], hc)]
            host_out = p.stdout.decode("latin-1").replace("\r\n", "\n")
            # The DOS program says it in Turkish and in the order of DOS's
            # directory search: the same steps, for the same files.
            if step_names(out_lines[fails]) != step_names(host_out):
                problems.append("the step lines differ:\nFreeDOS:\n%s\nhost:\n%s" % (
                    out_lines[fails], host_out))
    res = results["40k"]
    problems += ended("FreeDOS, /DENE with a 40 KB AUTOEXEC.BAT", res, rc_word="errorlevel")
    big_steps = [l for l in (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1").split("\r\n")
                 if l.startswith("C:\\")]
    if [l.replace(" (diskte yer kalirsa)", "") for l in big_steps] != [
            l for l in out_lines[False].split("\n") if l.startswith("C:\\")]:
        problems.append("/DENE with a 40 KB AUTOEXEC.BAT: not the real run's steps:\n" +
                        "\n".join(big_steps))
    problems += ["/DENE with a 40 KB AUTOEXEC.BAT: " + p
                 for p in dostest.compare_trees(res["c_out"], big_c)]
    if not step_names(out_lines[True]):
        problems.append("no step lines with every write failing:\n" + out_lines[True])
    what = "FreeDOS, report on the console"
    res = results["console"]
    problems += ended(what, res, rc_word="errorlevel")
    problems += ["%s: %s" % (what, p) for p in console_problems(res, out_lines[False], False)]
    problems += ["%s: %s" % (what, p)
                 for p in dostest.compare_trees(res["c_out"], results[False]["c_out"])]
    problems += ["%s, Ctrl-C typed: %s" % (what, p)
                 for p in console_problems(results["ctrl-c"], out_lines[False], True)]
    return problems, None


def hollow_net(args, work):
    """C:\\NET's cluster as a power cut while DOS made it leaves it: zeros,
    no "." and "..". LOMSAP /KUR copies nothing into it and changes no
    start-up file, its step line says to mend the disk first, errorlevel 1.
    (On the screen row 24 says it until the main screen is drawn again,
    at once: no dump at the end of the keys can show it.)"""
    c_dir, start = dostest.prepare(case_dir("damaged"), work, "fixture")
    res = boot(args, os.path.join(work, "dos"),
               Setup(c_dir, start, command="LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR),
                     hollow=["NET"]))
    problems = ended("LOMSAP /KUR", res, "1", rc_word="errorlevel")
    out = (mtype(res["boot"], "::OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
    want = "C:\\NET: bozuk, kurulmadi: once CHKDSK onarmali\n"
    if out != want:
        problems.append("the step lines are not %r:\n%s" % (want, out))
    fixture, have = dostest.tree(c_dir), dostest.tree(res["c_out"])
    problems += ["C:\\%s changed" % n.upper() for n in ("config.sys", "autoexec.bat", "tcp.bat")
                 if have.get(n) != fixture.get(n)]
    problems += ["C:\\%s: a file the install left" % n.upper() for n in set(have) - set(fixture)
                 if not n.startswith("net/")]
    problems += ["C:\\%s: copied into the damaged C:\\NET" % n.upper() for n in have
                 if n.startswith("net/")]
    return problems, res


def case_dir(name):
    return os.path.join(ROOT, "tests", "dos", "cases", name)


def special(args, name, work):
    """The FreeDOS cases beyond tests/dos/cases."""
    if name == "typed":
        # A dialog and the names typed, Ctrl-C and Ctrl-Break at the main
        # screen and in a dialog, then the install.
        keys = parse_keys("<CtrlC><Break><Tab><Enter><BS><BS><BS><BS>PC7<CtrlC><Break>"
                          "<Enter><Down><Enter><Esc><Tab><Enter><CtrlC><Break><Esc>")
        return typed(args, case_dir("fresh"), work, keys, install_keys=(len(keys) - 4,))
    if name == "break-install":
        # Ctrl-Break and Ctrl-C typed all through the install, with BREAK ON
        # (DOS looks for them at every call): no copy stops.
        keys = parse_keys("<Enter><Esc>")
        return typed(args, case_dir("update"), work, keys, install_keys=(0,),
                     storm=["ctrl-pause", "ctrl-c"], config=config_sys(args, first="BREAK=ON\r\n"))
    if name == "failing-disk":
        # Every write to drive C fails: no question from DOS or the command
        # interpreter, no hang; nothing changes; the screen is the Linux
        # build's on a write-protected drive.
        case = case_dir("update")
        keys = parse_keys(open(os.path.join(case, "keys.txt")).read())
        c_dir, start = dostest.prepare(case, work, "fixture")
        kb = key_bytes(keys)
        res = boot(args, os.path.join(work, "dos"), Setup(c_dir, start, kb, hd_fails=True))
        problems = ended("FreeDOS", res)
        problems += dostest.compare_trees(res["c_out"], c_dir)
        sb = key_bytes(keys[:-1])
        sres = boot(args, os.path.join(work, "dos-screen"),
                    Setup(c_dir, start, sb, command="LOMSAPT < KEYS.IN", hd_fails=True))
        c_ro, _ = dostest.prepare(case, work, "host-ro")
        names = []
        for dirpath, dirnames, filenames in os.walk(c_ro):
            names += [os.path.relpath(os.path.join(dirpath, n), c_ro) for n in dirnames + filenames]
        if sres["screen_dmp"] is None:
            # LOMSAPT.COM writes its dump to the setup floppy, which works.
            problems.append("FreeDOS screen run: no SCREEN.DMP (exit code %s)" % sres["rc"])
        else:
            problems += compare_dumps(sres["screen_dmp"].decode("utf-8", "replace"),
                                      host_screen(args, case, work, sb, names + ["."]),
                                      "end of input")
        return problems, res
    if name == "low-memory":
        # About 118 KB free: the command interpreter cannot load its messages
        # and asks where they are; it gets an empty line and goes on.
        return redirected(args, case_dir("fresh"), work, parse_keys("<Enter><Esc>"),
                          eat_kb=380)
    if name == "no-memory":
        return no_memory(args, work)
    if name == "subdir":
        case = case_dir("update")
        return redirected(args, case, work, parse_keys(open(os.path.join(case, "keys.txt")).read()),
                          subdir="KUR")
    if name == "setup-ro":
        return redirected(args, case_dir("again"), work, parse_keys("<Enter><Esc>"),
                          setup_ro=True, expect_screen=False)
    if name == "few-files":
        case = case_dir("update")
        return redirected(args, case, work, parse_keys(open(os.path.join(case, "keys.txt")).read()),
                          config=config_sys(args, files=8, buffers=2, env=256))
    if name == "full-disk":
        return full_disk(args, case_dir("demo"), work)
    if name == "dry-full":
        return dry_full(args, case_dir("demo"), work)
    if name == "unattended":
        return unattended(args, work)
    if name == "half-made":
        # The temporary files of a cut run, their clusters free in the
        # allocation table: they go before anything is copied, so that no
        # copy takes a cluster that their removal then frees again.
        case = case_dir("leftover")
        problems, res = redirected(args, case, work, parse_keys("<Enter><Esc>"),
                                   expect_screen=False,
                                   unallocated=["CONFIG.$$$", "AUTOEXEC.$$$", "TCP.$$$"])
        return problems + fsck_problems(res["part"].split("@@")[0], work, "after the install"), res
    if name == "hollow-net":
        return hollow_net(args, work)
    raise SystemExit("unknown FreeDOS case %s" % name)


SPECIAL = ["typed", "break-install", "failing-disk", "low-memory", "no-memory", "subdir",
           "setup-ro", "few-files", "full-disk", "unattended", "half-made", "hollow-net", "dry-full"]


def usable(args):
    for tool in ("qemu-system-i386", "mformat", "fsck.fat", "as", "ld"):
        if shutil.which(tool) is None:
            return "%s is not installed (tools/packages.txt lists its package)" % tool
    if not os.path.exists(args.image):
        return "no FreeDOS boot floppy at %s" % args.image
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--case", help="a case of tests/dos/cases")
    ap.add_argument("--special", choices=SPECIAL)
    ap.add_argument("--image", required=True, help="the FreeDOS boot floppy")
    ap.add_argument("--interp", choices=["freecom", "svarcom"], default="freecom",
                    help="the boot floppy's command interpreter (COMMAND.COM)")
    ap.add_argument("--com", required=True)
    ap.add_argument("--dump-com", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    for k in ("image", "com", "dump_com", "host", "work"):
        setattr(args, k, os.path.abspath(getattr(args, k)))
    why = usable(args)
    if why:
        print("FAILED: %s\n(install it, or leave the DOS tests out: ctest -LE dos)" % why)
        return 1
    name = args.case or args.special
    work = os.path.join(args.work, name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    args.tools = assemble_tools(work)
    if args.case:
        case = case_dir(args.case)
        keys = parse_keys(open(os.path.join(case, "keys.txt")).read())
        pre = ""
        if os.path.exists(os.path.join(case, "autoexec.txt")):
            # DOS set-up without a host counterpart: expect.txt only.
            pre = open(os.path.join(case, "autoexec.txt")).read()
            c_dir, start = dostest.prepare(case, work, "fixture")
            res = boot(args, os.path.join(work, "dos"), Setup(c_dir, start, key_bytes(keys),
                                                               pre=pre))
            say_run("FreeDOS", res)
            problems = ["hung"] if res["hang"] else []
            if res["rc"] != "0":
                problems.append("FreeDOS: exit code %s, expected 0" % res["rc"])
            problems += dostest.check_expect(case, res["c_out"])
        else:
            problems, _ = redirected(args, case, work, keys, readonly=dostest.read_only(case),
                                     attrib=dostest.attributes(case),
                                     from_c=os.path.exists(os.path.join(case, "fromc")))
            if os.path.exists(os.path.join(case, "kur.txt")):
                problems += kur_case(args, case, work)
    else:
        problems, _ = special(args, name, work)
    if problems:
        print("FreeDOS case %s (%s):" % (name, os.path.basename(args.image)))
        for p in problems:
            print("  " + p)
        return 1
    print("FreeDOS case %s (%s): as on the Linux build" % (name, os.path.basename(args.image)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
