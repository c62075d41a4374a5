#!/usr/bin/env python3
"""The DOS program without the screen, in DOSBox, against the Linux build.

On the demo drive (tools/make-demo.sh), in this order:
  1. KUR.BAT PC07 (the demo's batch: LOMSAP /KUR /AD:%1 /GRUP:MUHASEBE
     /KLASOR:\\\\SUNUCU\\ORTAK), the host's --install with the same values,
     and the interactive install of either with those values typed: the
     four drive C trees must be identical, byte for byte.
  2. The same switches with /DENE and then without, on a fresh drive (and
     later on the installed one, again and for the names alone): /DENE must
     leave drive C as it was, byte for byte, and its report and errorlevel
     must be the real run's (a step whose space was scarce may add that it
     needs the room), after a first line that says it is a dry run. Its
     diff must be the host's --dry-run's for the same drive, byte for
     byte, and patch -p1 must turn a copy of drive C into what the real run
     makes of it.
  3. Values the dialogs would not take and bad command lines: errorlevel 2
     and the rule, nothing changed; /? shows the usage. The names alone on
     an installed client, in small letters and in quotes
     (/grup:OFIS /Ad:"OFIS PC1"), against the host's options.
  4. The install of 1 with drive C on a FAT hard-disk image and the setup
     files on a floppy image (made with mtools), against --install.
  5. Steps that cannot be done (no client for the names, no net\\, a file
     that cannot be replaced, a copy that fails), a whole new content left
     by a run cut short, and .BAK files of the user's with CONFIG.SYS
     missing: the dry run and the real run as in 2, the errorlevel, the
     step lines and drive C against the host's with the same options.
  6. An AUTOEXEC.BAT of 40 KB, which the dry run holds (its store is the
     memory DOS has beyond the program's segment): as in 2. What it cannot
     hold (an AUTOEXEC.BAT larger than DOS's free memory, a net\\ of many
     files): errorlevel 1 with a message, nothing changed.

Exit status: 0 pass, 1 fail (also where DOSBox is missing or cannot run).
"""
import argparse
import os
import shutil
import subprocess
import sys

import dostest
from dostest import HOST_KUR, KUR

TYPED = ("<Tab><Enter>" + "<BS>" * 16 + "PC07<Enter><Down><Enter>" + "<BS>" * 16 +
         "MUHASEBE<Enter><Down><Enter>" + "<BS>" * 40 + "\\\\SUNUCU\\ORTAK<Enter><Tab><Enter><Esc>")


def demo(work, side):
    return dostest.prepare(os.path.join(dostest.HERE, "cases", "demo"), work, side)


def dos(args, work, c, start, command, raw=False):
    """Runs command in DOSBox with its output in OUT.TXT; (errorlevel,
    output: with LF for CR LF, or as bytes with raw)."""
    shutil.copy(args.com, os.path.join(start, "LOMSAP.COM"))
    # The errorlevels 0, 1 and 2, which the shared configuration folds.
    cmd = command + " > OUT.TXT\nif errorlevel 3 goto big\nif errorlevel 2 echo rc2>RC2.TXT\n:big"
    ok, rc = dostest.run_dosbox(work, c, start, cmd)
    if not ok:
        raise RuntimeError(rc)
    out = open(os.path.join(start, "OUT.TXT"), "rb").read()
    os.remove(os.path.join(start, "OUT.TXT"))
    # DOSBox makes the file of a redirection before it tests the condition.
    rc2 = os.path.join(start, "RC2.TXT")
    if os.path.exists(rc2):
        if open(rc2).read().strip() == "rc2":
            rc = "2"
        os.remove(rc2)
    return rc, out if raw else out.decode("latin-1").replace("\r\n", "\n")


def host(args, c, start, argv, keys=b""):
    p = subprocess.run([args.host, "--drive-c", c] + argv, cwd=start, input=keys,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def dos_many(args, work, c, start, switch_lines, program="LOMSAP"):
    """Runs LOMSAP with each of the switch lines in turn in one DOSBox
    session, after program when that is another; for each, (errorlevel
    "0", "1", "2" or "3" for 3 and more, output)."""
    shutil.copy(args.com, os.path.join(start, "LOMSAP.COM"))
    cmd = [] if program == "LOMSAP" else [program]
    for i, line in enumerate(switch_lines):
        # A file for each level reached: DOSBox makes the file of a
        # redirection before it tests the condition, empty.
        cmd += ["LOMSAP > OUT%d.TXT %s" % (i, line)]
        cmd += ["if errorlevel %d echo x>RC%d-%d.TXT" % (n, i, n) for n in (1, 2, 3)]
    ok, rc = dostest.run_dosbox(work, c, start, "\n".join(cmd))
    if not ok:
        raise RuntimeError(rc)
    out = []
    for i in range(len(switch_lines)):
        o = os.path.join(start, "OUT%d.TXT" % i)
        text = open(o, "rb").read().decode("latin-1").replace("\r\n", "\n")
        os.remove(o)
        level = 0
        for n in (1, 2, 3):
            r = os.path.join(start, "RC%d-%d.TXT" % (i, n))
            if os.path.exists(r):
                level += open(r).read().strip() == "x"
                os.remove(r)
        out.append((str(level), text))
    return out


# Command lines refused with errorlevel 2, and what the message says.
REFUSED = [
    ("/KUR /AD:PC-07", "/AD: yalniz A-Z a-z 0-9 ve bosluk"),
    ("/KUR /AD:ABCDEFGHIJKLMNOP", "/AD: en fazla 15 karakter"),
    ("/KUR /GRUP:A_B /DENE", "/GRUP: yalniz"),
    ("/KUR /KLASOR://SUNUCU/ORTAK", "/KLASOR: yalniz"),
    ("/KURX", "bilinmeyen anahtar"),
    ("/KUR /X", "bilinmeyen anahtar"),
    ("KUR", "anahtar / ile baslar"),
    ("/KUR /AD", "deger eksik"),
    ("/KUR /AD:", "deger eksik"),
    ('/KUR /AD:"OFIS PC1', "tirnak kapanmadi"),
    ("/KLASOR:C:\\YEREL", "/KLASOR yalniz /KUR ile"),
    ("/DENE", "/DENE yalniz /KUR veya adlarla"),
]


ROOM = " (diskte yer kalirsa)"
# The first line of a dry run's report.
DRY_HEAD = "Deneme: hicbir sey degistirilmez. Kurulum sunlari yapardi:"


def dry_then_real(args, work, c, start, switches):
    """The switches with /DENE, then without, on the same drive: the dry run
    must leave drive C as it was and report the real run's steps and
    errorlevel. (problems, errorlevel, output) of the real run."""
    problems = []
    what = " ".join(switches)
    before = dostest.tree(c)
    rc, dry_out = dos(args, work, c, start, "LOMSAP " + what + " /DENE")
    if dostest.tree(c) != before:
        problems.append("%s /DENE changed drive C" % what)
    real_rc, real_out = dos(args, work, c, start, "LOMSAP " + what)
    if rc != real_rc:
        problems.append("%s: errorlevel %s with /DENE, %s without" % (what, rc, real_rc))
    real_steps = [l for l in real_out.split("\n") if l.startswith("C:\\")]
    dry_steps = [l[:-len(ROOM)] if l.endswith(ROOM) else l
                 for l in dry_out.split("\n") if l.startswith("C:\\")]
    if dry_steps != real_steps:
        problems.append("%s /DENE's report is not the real run's:\n%s\n---\n%s" %
                        (what, "\n".join(dry_steps), "\n".join(real_steps)))
    if dry_out.split("\n")[0] != DRY_HEAD or DRY_HEAD in real_out:
        problems.append("%s: only /DENE's report begins with %r:\n%s" % (what, DRY_HEAD, dry_out))
    return problems, real_rc, real_out


def diff_of(out):
    """The diff at the end of a dry run's output (bytes), after its step lines."""
    at = out.find(b"\n--- ")
    return out[at + 1:] if at >= 0 else b""


def diff_checks(args, work, what, c, start, switches, options, same=True):
    """/DENE with the switches on drive c against --dry-run with the options
    on a copy of it: the same diff, byte for byte (unless not same: a change
    larger than the DOS program's memory for matching lines is told in
    other hunks), and patch -p1 in a copy of drive C turns it into what the
    real run then makes of it, but for the copies into C:\\NET, which the
    step lines tell. The drive is left installed."""
    problems = []
    hc = os.path.join(work, "diff-host")
    pc = os.path.join(work, "diff-patched")
    for d in (hc, pc):
        shutil.rmtree(d, ignore_errors=True)
        shutil.copytree(c, d)
    rc, out = dos(args, work, c, start, "LOMSAP " + " ".join(switches) + " /DENE", raw=True)
    p = subprocess.run([args.host, "--drive-c", hc] + options + ["--dry-run"], cwd=start,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    got, want = diff_of(out), diff_of(p.stdout)
    if rc != "0" or p.returncode != 0 or not want:
        problems.append("%s: /DENE errorlevel %s, --dry-run status %d, a diff of %d bytes" %
                        (what, rc, p.returncode, len(want)))
    elif same and got != want:
        problems.append("%s: /DENE's diff is not --dry-run's:\n%s\n---\n%s" %
                        (what, got.decode("latin-1"), want.decode("latin-1")))
    r = subprocess.run(["patch", "-p1", "-s", "--binary"], cwd=pc, input=got,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        problems.append("%s: patch -p1 failed on /DENE's diff: %s" % (what, r.stdout.decode("latin-1")))
    rc, _ = dos(args, work, c, start, "LOMSAP " + " ".join(switches))
    copied = {os.path.join("net", n.lower()) for n in os.listdir(os.path.join(start, "net"))}
    real, patched = dostest.tree(c), dostest.tree(pc)
    for name in sorted(set(real) | set(patched)):
        if real.get(name) != patched.get(name) and not (name in copied and name not in patched):
            problems.append("%s: %s after patch -p1 is not the real run's" % (what, name))
    return problems


def dir_at(*parts):
    return lambda c, start: os.makedirs(os.path.join(c, *parts))


def no_net(c, start):
    shutil.rmtree(os.path.join(start, "net"))


def cut_left(c, start):
    os.rename(os.path.join(c, "CONFIG.SYS"), os.path.join(c, "CONFIG.$$Y"))


def user_baks(c, start):
    os.rename(os.path.join(c, "CONFIG.SYS"), os.path.join(c, "CONFIG.BAK"))
    shutil.copy(os.path.join(c, "AUTOEXEC.BAT"), os.path.join(c, "AUTOEXEC.BAK"))


# What, the drive's change before the run, the switches, the host's options,
# the errorlevel.
STEPS = [
    ("names without a client", None, ["/AD:PC07"], ["--computer-name", "PC07"], "1"),
    ("no net\\", no_net, ["/KUR"], ["--install"], "1"),
    ("C:\\CONFIG.$$$ a directory", dir_at("CONFIG.$$$"), ["/KUR"], ["--install"], "1"),
    ("C:\\NET\\UMB.COM a directory", dir_at("NET", "UMB.COM"), ["/KUR"], ["--install"], "1"),
    ("a cut run's CONFIG.$$Y left", cut_left, ["/KUR", "/AD:PC07"],
     ["--install", "--computer-name", "PC07"], "0"),
    ("the user's .BAKs, CONFIG.SYS missing", user_baks, ["/KUR", "/AD:PC07"],
     ["--install", "--computer-name", "PC07"], "0"),
]
# What the report must say of CONFIG.SYS in a step of 5, DOS and host.
CONFIG_LINES = {"a cut run's CONFIG.$$Y left": ("C:\\CONFIG.SYS: degisti", "C:\\CONFIG.SYS: changed"),
                "the user's .BAKs, CONFIG.SYS missing": ("C:\\CONFIG.SYS: yazildi (yeni)",
                                                         "C:\\CONFIG.SYS: written (new)")}


def autoexec_of(kb):
    def grow(c, start):
        with open(os.path.join(c, "AUTOEXEC.BAT"), "ab") as f:
            f.write((b"REM " + b"x" * 60 + b"\r\n") * (kb * 1024 // 66))
    return grow


def many_files(c, start):
    for i in range(1500):
        with open(os.path.join(start, "net", "F%04d.DAT" % i), "wb") as f:
            f.write(b"%d" % i)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--com", required=True)
    ap.add_argument("--host", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    args.com, args.host = os.path.abspath(args.com), os.path.abspath(args.host)
    work = os.path.abspath(os.path.join(args.work, "unattended"))
    os.makedirs(work, exist_ok=True)
    why = dostest.dosbox_usable(work)
    if why:
        print(dostest.CANNOT_RUN % why)
        return 1
    problems = []

    # 1. The batch, the host's options and the typed values.
    dc, ds = demo(work, "dos")
    # Through a second interpreter, whose output can be redirected; the batch
    # tells its own errorlevel.
    rc, dos_out = dos(args, work, dc, ds, "COMMAND /C KUR.BAT PC07")
    if "PC07 kuruldu." not in dos_out:
        problems.append("KUR.BAT PC07 did not end with errorlevel 0:\n%s" % dos_out)
    hc, hs = demo(work, "host")
    hrc, host_out, err = host(args, hc, hs, HOST_KUR)
    if hrc != 0:
        problems.append("host --install: status %d: %s" % (hrc, err))
    problems += ["DOS against --install: " + p for p in dostest.compare_trees(dc, hc)]
    ic, istart = demo(work, "typed")
    irc, _, err = host(args, ic, istart, [], b"".join(dostest.parse_keys(TYPED)))
    if irc != 0:
        problems.append("host, typed: status %d: %s" % (irc, err))
    problems += ["--install against the typed install: " + p
                 for p in dostest.compare_trees(hc, ic)]
    # And typed into the DOS program itself.
    tc, ts = demo(work, "dos-typed")
    shutil.copy(args.com, os.path.join(ts, "LOMSAP.COM"))
    with open(os.path.join(ts, "KEYS.IN"), "wb") as f:
        f.write(b"".join(dostest.parse_keys(TYPED)))
    ok, rc = dostest.run_dosbox(work, tc, ts, "LOMSAP.COM < KEYS.IN")
    if not ok or rc != "0":
        problems.append("DOS, typed: %s" % rc)
    problems += ["DOS /KUR against the DOS typed install: " + p
                 for p in dostest.compare_trees(dc, tc)]
    # The report: one line for each step, as the host tells them.
    steps = [l for l in dos_out.split("\n") if l.startswith("C:\\")]
    if len(steps) != len([l for l in host_out.split("\n") if l.startswith("C:\\")]):
        problems.append("DOS and host report different steps:\n%s\n%s" % (dos_out, host_out))

    # 2. The dry run, on a fresh drive.
    nc, ns = demo(work, "dry")
    problems += dry_then_real(args, work, nc, ns, KUR)[0]
    # And in memory that another program left full of 0FFh bytes (DOS hands
    # it over as it is).
    with open(os.path.join(ns, "FILL.COM"), "wb") as f:
        # mov di,200h; mov cx,0FE00h; mov al,0FFh; rep stosb; mov ax,4C00h; int 21h
        f.write(bytes.fromhex("bf0002b900feb0fff3aab8004ccd21"))
    before = dostest.tree(nc)
    (rc, out), = dos_many(args, work, nc, ns, ["/KUR /AD:PC08 /DENE"], program="FILL")
    if rc != "0" or "C:\\NET\\SYSTEM.INI: degisti" not in out or dostest.tree(nc) != before:
        problems.append("/DENE in memory full of 0FFh: errorlevel %s, output %r" % (rc, out))

    # The diff of /DENE against --dry-run's and patch -p1: on a fresh
    # drive, on an installed one (the install again, the names alone).
    fc, fs_ = demo(work, "diff")
    problems += diff_checks(args, work, "fresh drive", fc, fs_, KUR, HOST_KUR)
    problems += diff_checks(args, work, "installed", fc, fs_, ["/KUR", "/AD:PC08", "/KLASOR:C:\\YEREL"],
                            ["--install", "--computer-name", "PC08", "--network-folder", "C:\\YEREL"])
    problems += diff_checks(args, work, "names", fc, fs_, ["/GRUP:YENI"], ["--workgroup", "YENI"])

    # 3. Refused values and bad command lines, and the names alone.
    before = dostest.tree(dc)
    for (rc, out), (switches, want) in zip(dos_many(args, work, dc, ds, [s for s, _ in REFUSED]),
                                           REFUSED):
        if rc != "2" or want not in out:
            problems.append("%s: errorlevel %s, output %r" % (switches, rc, out))
    if dostest.tree(dc) != before:
        problems.append("the refused command lines changed drive C")
    rc, out = dos(args, work, dc, ds, "LOMSAP /?")
    if rc != "0" or "LOMSAP /KUR [/AD:ISIM]" not in out or dostest.tree(dc) != before:
        problems.append("/?: errorlevel %s, output %r" % (rc, out))
    rc, out = dos(args, work, dc, ds, 'LOMSAP /grup:OFIS /Ad:"OFIS PC1"')
    hrc, host_out, err = host(args, hc, hs, ["--workgroup", "OFIS", "--computer-name", "OFIS PC1"])
    if rc != "0" or hrc != 0:
        problems.append("/GRUP:OFIS /AD:\"OFIS PC1\": errorlevel %s, host status %d %s" % (rc, hrc, err))
    problems += ["the names against --workgroup and --computer-name: " + p
                 for p in dostest.compare_trees(dc, hc)]
    if "istasyon_adi=OFIS PC1\r\n" not in dostest.tree(dc).get(os.path.join("net", "system.ini"), b"").decode("latin-1"):
        problems.append("/AD:\"OFIS PC1\" did not reach C:\\NET\\SYSTEM.INI")
    # The dry run on the installed client: the install again, the names.
    problems += dry_then_real(args, work, dc, ds, ["/KUR", "/AD:PC08", "/KLASOR:C:\\YEREL"])[0]
    problems += dry_then_real(args, work, dc, ds, ["/GRUP:YENI"])[0]

    # 4. On FAT images (DOSBox's own FAT code): drive C a hard disk, the
    # setup files a floppy, as on a real PC.
    if not shutil.which("mformat"):
        problems.append("on FAT images: mtools is not installed (tools/packages.txt lists it)")
    else:
        fc, fs_ = demo(work, "fat")
        shutil.copy(args.com, os.path.join(fs_, "LOMSAP.COM"))
        hd, fl = dostest.make_images(os.path.join(work, "fat"), fc, fs_)
        out_file = os.path.join(work, "fat", "OUT.TXT")

        def read_rc():
            try:
                return dostest.mtools("mtype", "-i", fl, "::RC.TXT").decode()
            except RuntimeError:
                return None
        ok, rc = dostest.run_dosbox(work, None, None, "LOMSAP " + " ".join(KUR) + " > OUT.TXT",
                                    read_rc=read_rc, mounts=[
            'imgmount c "%s" -t hdd -fs fat' % hd, 'imgmount a "%s" -t floppy' % fl, "a:"])
        if not ok or rc != "0":
            problems.append("on FAT images: %s" % rc)
        got = os.path.join(work, "fat", "c-out")
        dostest.get_tree(hd + dostest.HD_PART, got)
        h2c, h2s = demo(work, "host2")
        host(args, h2c, h2s, HOST_KUR)
        problems += ["on FAT images against --install: " + p for p in dostest.compare_trees(got, h2c)]

    # 5. Steps that cannot be done, and a .BAK left.
    for what, change, switches, options, want in STEPS:
        c, start = demo(work, "steps")
        hc2, hs2 = demo(work, "steps-host")
        if change:
            change(c, start)
            change(hc2, hs2)
        found, rc, out = dry_then_real(args, work, c, start, switches)
        problems += [what + ": " + p for p in found]
        hrc, host_out, err = host(args, hc2, hs2, options)
        if rc != want or hrc != int(want):
            problems.append("%s: errorlevel %s, host status %d, not %s:\n%s%s" %
                            (what, rc, hrc, want, out, host_out))
        problems += [what + ", against the host: " + p for p in dostest.compare_trees(c, hc2)]
        if what in CONFIG_LINES:
            dos_line, host_line = CONFIG_LINES[what]
            if dos_line not in out.split("\r\n") and dos_line not in out.split("\n"):
                problems.append("%s: no line %r:\n%s" % (what, dos_line, out))
            if host_line not in host_out.split("\n"):
                problems.append("%s: no host line %r:\n%s" % (what, host_line, host_out))
        if change is user_baks:
            # The .BAKs are as they were, and CONFIG.SYS was made from nothing.
            oc, _ = demo(work, "steps-orig")
            orig, got = dostest.tree(oc), dostest.tree(c)
            if got.get("config.bak") != orig["config.sys"] or got.get("autoexec.bak") != orig["autoexec.bat"]:
                problems.append("%s: a .BAK of the user's changed" % what)
            if got.get("config.sys") != b"\r\nDEVICE=C:\\NET\\IFSHLP.SYS":
                problems.append("%s: CONFIG.SYS is %r" % (what, got.get("config.sys")))

    # 6. A 40 KB AUTOEXEC.BAT, and more than the dry run's memory holds
    # (DOSBox has 640 KB in all).
    c, start = demo(work, "40k")
    autoexec_of(40)(c, start)
    problems += ["a 40 KB AUTOEXEC.BAT: " + p for p in dry_then_real(args, work, c, start, KUR)[0]]
    # Every line of it changes (the install writes it in capitals): more
    # than the DOS program matches line by line, so other hunks, but a diff
    # that patch applies.
    c, start = demo(work, "40k-diff")
    autoexec_of(40)(c, start)
    problems += diff_checks(args, work, "a 40 KB AUTOEXEC.BAT", c, start, KUR, HOST_KUR, same=False)
    for what, change in [("an AUTOEXEC.BAT of 700 KB", autoexec_of(700)),
                         ("many files in net\\", many_files)]:
        c, start = demo(work, "full")
        change(c, start)
        before = dostest.tree(c)
        rc, out = dos(args, work, c, start, "LOMSAP " + " ".join(KUR + ["/DENE"]))
        if rc != "1" or "LOMSAP: /DENE bu kurulumu bellekte deneyemiyor" not in out:
            problems.append("%s, /DENE: errorlevel %s:\n%s" % (what, rc, out))
        if dostest.tree(c) != before:
            problems.append("%s: /DENE changed drive C" % what)

    if problems:
        for p in problems:
            print(p)
        return 1
    print("unattended install, dry run and names: DOS, host and typed install agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
