#!/usr/bin/env python3
"""Runs one case of tests/dos/cases/ on both targets and compares them.

A case directory holds:
  keys.txt    the key script, in the notation below; it ends with the Esc
              that leaves the program, or else the program must end at
              the end of its input with exit code 3 on both targets
  c/          drive C at the start (optional; else an empty drive)
  start/      the start directory (optional; else tests/dos/start, whose
              net\\ holds our stand-in of the network client)
  screen.txt  keys for the screen comparison (optional; else keys.txt
              without its final <Esc>)
  expect.txt  paths of drive C that must exist afterwards, one a line,
              "!path" for paths that must not, "path: text" for a file
              that must hold the text and "!path: text" for one that must
              not (optional)
  demo        (a marker) drive C and the start directory come from the demo
              drive that tools/make-demo.sh makes
  autoexec.txt  DOS commands run before the program (optional). A case that
              changes DOS this way has no host counterpart: only its
              expect.txt is checked, on the DOS side
  readonly.txt  paths of drive C to make read-only, one a line (optional):
              the case runs on FAT images, where DOS has the attribute
              (mattrib +r), and on the host those files lose their write bits
  attrib.txt  a path of drive C and the attributes it gets, as mattrib takes
              them ("CONFIG.SYS +h +s"), one a line (optional): the case runs
              on FAT images; afterwards each file still has the hidden and
              system attributes it was given (checked on FreeDOS: the
              int 21h 4301h of DOSBox 0.74 changes no attribute)
  fromc       (a marker) the program starts in the root of drive C, whose
              NET\ is then both the source and the target of the copy
  sametime.txt  files of drive C, one a line ("NET/UMB.COM"), that get the
              time of last write of the file of their name in the start
              directory's net\ (a copy of the client that is there already)
  kur.txt     the install without the screen as well (optional): LOMSAP /KUR
              on DOS and --install on the host, each on fresh fixtures. Its
              first line is "errorlevel N", the lines after it lines that the
              DOS report must hold; install.txt the same for the host ("status
              N" and its lines). Every file of the start directory's net\ but
              its settings file must have one step line of its own on both,
              and drive C must come out the same on both
  dosbox.txt  DOSBox's kur.txt, where its COPY does what no DOS does: it
              replaces a read-only file (DOSBox keeps the read-only bit for
              every other call). On DOSBox the read-only files of C:\\NET are
              then replaceable ones: the host's drive C to compare with keeps
              them writable

The DOS side runs LOMSAP.COM in DOSBox (headless) as "LOMSAP.COM < KEYS.IN"
with drive C and the start directory mounted from copies of the fixtures.
The host side runs "lomsap --drive-c DIR" with the same key bytes on
standard input, in its own copy of the start directory. The two drive C
trees must be identical, byte for byte, with names compared without regard
to case. Then the screen variant (LOMSAPT.COM, which writes its screen to
SCREEN.DMP when its input is used up) and "lomsap --screen-dump" run the
screen keys, and the two dumps must be identical.

Key notation: every character stands for its own byte, except <Name> for
the keys Enter, Esc, Tab, BS, and the extended keys F1..F10, Up, Down,
Left, Right, Home, End, Del (a 0 byte and the scan code), and <xHH> for any
byte.

Exit status: 0 pass, 1 fail (also where DOSBox is missing or cannot run).
"""
import argparse
import os
import shutil
import subprocess
import sys

# Where the DOS tests cannot run: a failure, with what to do about it.
CANNOT_RUN = ("FAILED: %s\n(install it, or leave the DOS tests out: ctest -LE dos)")
HERE = os.path.dirname(os.path.abspath(__file__))

NAMED = {"Enter": b"\r", "Esc": b"\x1b", "Tab": b"\t", "BS": b"\x08"}
SCANS = {"F1": 59, "F2": 60, "F3": 61, "F4": 62, "F5": 63, "F6": 64, "F7": 65,
         "F8": 66, "F9": 67, "F10": 68, "Up": 72, "Down": 80, "Left": 75,
         "Right": 77, "Home": 71, "End": 79, "Del": 83}


def parse_keys(text):
    """Key notation to the list of keys, each as its DOS bytes."""
    out = []
    i = 0
    text = text.rstrip("\r\n")
    while i < len(text):
        if text[i] == "<":
            j = text.index(">", i)
            name = text[i + 1:j]
            if name in NAMED:
                out.append(NAMED[name])
            elif name in SCANS:
                out.append(bytes([0, SCANS[name]]))
            elif name.startswith("x") and len(name) == 3:
                out.append(bytes([int(name[1:], 16)]))
            else:
                raise ValueError("unknown key <%s>" % name)
            i = j + 1
        else:
            out.append(text[i].encode("latin-1"))
            i += 1
    return out


def dir_mounts(c_dir, start_dir):
    return ['mount c "%s"' % c_dir, 'mount d "%s"' % start_dir, "d:"]


def dosbox_conf(mounts, command):
    return "\n".join([
        "[sdl]", "output=surface", "autolock=false",
        "[dosbox]", "machine=svga_s3", "memsize=16",
        # A fixed, high speed: "max" starts slow and speeds up over seconds.
        "[cpu]", "core=dynamic", "cycles=fixed 2000000",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false", "tandy=off", "disney=false",
        "[midi]", "mpu401=none", "mididevice=none",
        "[dos]", "xms=true", "ems=false", "umb=false",
        "[autoexec]"] + mounts + [
        command,
        # The exit code (errorlevel) of the program, as seen by DOS.
        "if errorlevel 4 goto high",
        "if errorlevel 3 echo rc3>RC.TXT",
        "if errorlevel 3 goto done",
        "if errorlevel 1 echo rc1>RC.TXT",
        "if errorlevel 1 goto done",
        "echo rc0>RC.TXT",
        "goto done",
        ":high",
        "echo rc4>RC.TXT",
        ":done",
        "exit",
        ""])


def run_dosbox(work, c_dir, start_dir, command, timeout=120, mounts=None, read_rc=None):
    """Runs command in DOSBox with C and D (the current drive) mounted from
    directories, or with the given mount lines; returns (ok, exit code or
    message). The exit code is read from RC.TXT on the current drive, in
    start_dir or through read_rc."""
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(dosbox_conf(mounts or dir_mounts(c_dir, start_dir), command))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               HOME=work)
    log = os.path.join(work, "dosbox.log")
    try:
        with open(log, "wb") as out:
            subprocess.run(["dosbox", "-conf", conf, "-exit"], env=env,
                           stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, "DOSBox did not finish within %d s (see %s)" % (timeout, log)
    if read_rc:
        text = read_rc()
    else:
        rc_file = os.path.join(start_dir, "RC.TXT")
        text = open(rc_file).read() if os.path.exists(rc_file) else None
        if text is not None:
            os.remove(rc_file)
    if text is None:
        return False, "DOSBox ended before the program did (see %s)" % log
    return True, text.strip()[2:]


def dosbox_usable(work):
    """DOSBox is installed and runs headless here."""
    if shutil.which("dosbox") is None:
        return "dosbox is not installed (tools/packages.txt lists it)"
    probe = os.path.join(work, "probe")
    shutil.rmtree(probe, ignore_errors=True)
    os.makedirs(os.path.join(probe, "c"))
    os.makedirs(os.path.join(probe, "d"))
    ok, rc = run_dosbox(probe, os.path.join(probe, "c"), os.path.join(probe, "d"),
                        "echo probe>C:\\PROBE.TXT", timeout=60)
    if not ok or not os.path.exists(os.path.join(probe, "c", "PROBE.TXT")):
        return "dosbox cannot run headless here: " + (rc if not ok else "no output")
    return None


def tree(root):
    """{lower-case relative path: bytes, or None for a directory}."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        for d in dirnames:
            out[os.path.normpath(os.path.join(rel, d)).lower()] = None
        for fn in filenames:
            with open(os.path.join(dirpath, fn), "rb") as f:
                out[os.path.normpath(os.path.join(rel, fn)).lower()] = f.read()
    return out


def compare_trees(dos, host):
    problems = []
    a, b = tree(dos), tree(host)
    for p in sorted(set(a) | set(b)):
        if p not in b:
            problems.append("only on DOS: C:\\%s" % p.replace("/", "\\"))
        elif p not in a:
            problems.append("only on the host: C:\\%s" % p.replace("/", "\\"))
        elif (a[p] is None) != (b[p] is None):
            problems.append("a file on one side, a directory on the other: %s" % p)
        elif a[p] != b[p]:
            n = next((i for i in range(min(len(a[p]), len(b[p]))) if a[p][i] != b[p][i]),
                     min(len(a[p]), len(b[p])))
            problems.append("C:\\%s differs from byte %d (DOS %d bytes, host %d)\n"
                            "  DOS:  %r\n  host: %r" % (p.replace("/", "\\"), n,
                            len(a[p]), len(b[p]), a[p][max(0, n - 20):n + 40],
                            b[p][max(0, n - 20):n + 40]))
    return problems


def check_expect(case, c_dir):
    path = os.path.join(case, "expect.txt")
    if not os.path.exists(path):
        return []
    have = tree(c_dir)
    problems = []
    for line in open(path):
        line = line.strip()
        if not line:
            continue
        if ": " in line:
            name, text = line.split(": ", 1)
            holds = not name.startswith("!")
            name = name.lstrip("!")
            data = have.get(os.path.normpath(name).lower())
            if (data is not None and text.encode("latin-1") in data) != holds:
                problems.append("C:\\%s should %shold %r" % (name, "" if holds else "not ", text))
            continue
        want = not line.startswith("!")
        p = os.path.normpath(line.lstrip("!")).lower()
        if (p in have) != want:
            problems.append("C:\\%s should %sexist" % (line.lstrip("!"), "" if want else "not "))
    return problems


def prepare(case, work, side):
    """Fresh copies of the case's drive C and start directory."""
    base = os.path.join(work, side)
    shutil.rmtree(base, ignore_errors=True)
    if os.path.exists(os.path.join(case, "demo")):
        subprocess.run(["bash", os.path.join(HERE, "..", "..", "tools", "make-demo.sh"), base],
                       check=True)
        return os.path.join(base, "c"), os.path.join(base, "start")
    c_src = os.path.join(case, "c")
    c_dir = os.path.join(base, "c")
    if os.path.isdir(c_src):
        shutil.copytree(c_src, c_dir)
    else:
        os.makedirs(c_dir)
    s_src = os.path.join(case, "start")
    if not os.path.isdir(s_src):
        s_src = os.path.join(HERE, "start")
    start = os.path.join(base, "start")
    shutil.copytree(s_src, start)
    same = os.path.join(case, "sametime.txt")
    for line in open(same) if os.path.exists(same) else []:
        if line.strip():
            rel = line.strip()
            src = os.stat(os.path.join(start, "net", os.path.basename(rel)))
            os.utime(os.path.join(c_dir, rel), ns=(src.st_atime_ns, src.st_mtime_ns))
    return c_dir, start


def kur_wanted(case, name):
    """kur.txt or install.txt of a case: (exit code, lines), or None."""
    path = os.path.join(case, name)
    if not os.path.exists(path):
        return None
    lines = [l.rstrip("\r\n") for l in open(path, encoding="latin-1") if l.strip()]
    return lines[0].split()[1], lines[1:]


def kur_problems(case, what, rc, out, name):
    """A run without the screen against the case's kur.txt (DOS) or
    install.txt (host): its exit code, the lines it must hold, and one step
    line for every file of net\ but the settings file."""
    want_rc, want_lines = kur_wanted(case, name)
    lines = out.replace("\r\n", "\n").split("\n")
    problems = [] if rc == want_rc else ["%s: exit code %s, expected %s" % (what, rc, want_rc)]
    problems += ["%s: no line %r in its report:\n%s" % (what, l, out) for l in want_lines
                 if l not in lines]
    s_src = os.path.join(case, "start")
    net = os.path.join(s_src if os.path.isdir(s_src) else os.path.join(HERE, "start"), "net")
    for n in sorted(os.listdir(net)):
        if os.path.isfile(os.path.join(net, n)) and n.upper() != "SYSTEM.INI":
            have = [l for l in lines if l.upper().startswith("C:\\NET\\%s: " % n.upper())]
            if len(have) != 1:
                problems.append("%s: %d step lines for net\\%s:\n%s" % (what, len(have), n, out))
    return problems


def host_kur(host, c_dir, start):
    """The host's --install; (status as text, its report)."""
    p = subprocess.run([host, "--drive-c", c_dir] + HOST_KUR, cwd=start, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return str(p.returncode), p.stdout.decode("latin-1")


def run_host(host, c_dir, start, keys, dump=None):
    cmd = [host, "--drive-c", c_dir]
    if dump:
        cmd += ["--screen-dump", dump]
    p = subprocess.run(cmd, cwd=start, input=keys, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=60)
    return p.returncode, p.stderr.decode(errors="replace")


# A 32 MB hard disk: 65 cylinders, 16 heads, 63 sectors of 512 bytes, one
# FAT partition from sector 63 (byte 32256) to the end.
HD_OFFSET = 63 * 512
HD_PART = "@@%d" % HD_OFFSET

# LOMSAP's unattended install with the three values, and the host build's
# options for the same.
KUR = ["/KUR", "/AD:PC07", "/GRUP:MUHASEBE", "/KLASOR:\\\\SUNUCU\\ORTAK"]
HOST_KUR = ["--install", "--computer-name", "PC07", "--workgroup", "MUHASEBE",
            "--network-folder", "\\\\SUNUCU\\ORTAK"]


def mtools(*argv, env=None, check=True):
    """Runs a tool (mtools' and the like); its output. A failure raises,
    unless check is False."""
    p = subprocess.run(list(argv), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if check and p.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(argv), p.stdout.decode(errors="replace")))
    return p.stdout


def put_tree(img, src):
    """Copies what the directory src holds into the root of img, each file
    with its time of last write."""
    if src and os.path.isdir(src):
        entries = sorted(os.listdir(src))
        if entries:
            mtools("mcopy", "-s", "-m", "-i", img, *[os.path.join(src, e) for e in entries], "::/")


def get_tree(img, dst, check=True):
    """Copies the root of img out into a fresh directory dst."""
    shutil.rmtree(dst, ignore_errors=True)
    os.makedirs(dst)
    if mtools("mdir", "-b", "-i", img, "::/", check=check).strip():
        mtools("mcopy", "-s", "-n", "-m", "-i", img, "::/*", dst, check=check)


def make_hd(path, tree_dir, kb=None):
    """A partitioned hard-disk image holding tree_dir, made with mtools as a
    user would make it: 32 MB (65 cylinders, 16 heads, 63 sectors), or a
    small one of about kb KiB (FAT12, 512-byte clusters). Returns the
    partition's image name for mtools."""
    cyl = 65 if kb is None else max(2, (kb + 503) // 504)
    with open(path, "wb") as f:
        f.truncate(cyl * 16 * 63 * 512)
    rc = path + ".mtoolsrc"
    with open(rc, "w") as f:
        f.write('drive x: file="%s" partition=1\n' % path)
    env = dict(os.environ, MTOOLSRC=rc)
    mtools("mpartition", "-I", "x:", env=env)
    mtools("mpartition", "-c", "-a", "-t", str(cyl), "-h", "16", "-s", "63", "x:", env=env)
    part = path + HD_PART
    fmt = ["mformat", "-i", part, "-T", str(cyl * 16 * 63 - 63), "-h", "16", "-s", "63",
           "-H", "63", "-v", "DRIVEC"]
    if kb is not None:
        fmt += ["-c", "1"]
    mtools(*fmt, "::")
    put_tree(part, tree_dir)
    return part


def make_images(work, c_src, start_src):
    """A partitioned hard-disk image holding c_src and a floppy image holding
    start_src, made with mtools as a user would make them."""
    hd = os.path.join(work, "c.img")
    fl = os.path.join(work, "a.img")
    if os.path.exists(fl):
        os.remove(fl)
    make_hd(hd, c_src)
    mtools("mformat", "-C", "-f", "1440", "-v", "SETUP", "-i", fl, "::")
    put_tree(fl, start_src)
    return hd, fl


def run_on_images(args, case, work, key_bytes):
    """The files run with drive C on a hard-disk image and the start
    directory on a floppy image; returns (problems, drive C copied out)."""
    c_dir, start = prepare(case, work, "dos-image")
    shutil.copy(args.com, os.path.join(start, "LOMSAP.COM"))
    with open(os.path.join(start, "KEYS.IN"), "wb") as f:
        f.write(key_bytes)
    hd, fl = make_images(os.path.join(work, "dos-image"), c_dir, start)
    for name in read_only(case):
        mtools("mattrib", "+r", "-i", hd + HD_PART, "::/" + name)
    set_attributes(hd + HD_PART, attributes(case))

    def read_rc():
        try:
            return mtools("mtype", "-i", fl, "::RC.TXT").decode()
        except RuntimeError:
            return None

    ok, rc = run_dosbox(work, None, None, "LOMSAP.COM < KEYS.IN", read_rc=read_rc, mounts=[
        'imgmount c "%s" -t hdd -fs fat' % hd, 'imgmount a "%s" -t floppy' % fl, "a:"])
    if not ok:
        return ["DOS on images: " + rc], None
    want = expected_rc(key_bytes)
    problems = [] if rc == want else ["DOS on images: exit code %s, expected %s" % (rc, want)]
    out = os.path.join(work, "dos-image", "c-out")
    get_tree(hd + HD_PART, out)
    return problems, out


def attributes(case):
    """attrib.txt: [(path, [mattrib flags])]."""
    path = os.path.join(case, "attrib.txt")
    if not os.path.exists(path):
        return []
    return [(l.split()[0], l.split()[1:]) for l in open(path) if l.strip()]


def set_attributes(part, attrs):
    for name, flags in attrs:
        mtools("mattrib", "-i", part, *flags, "::/" + name)


def attribute_problems(part, attrs):
    """Each file of attrib.txt has the hidden and system attributes it was
    given (and no others but archive)."""
    problems = []
    for name, flags in attrs:
        out = mtools("mattrib", "-i", part, "::/" + name, check=False).decode(errors="replace")
        have = set(out.split("::")[0].replace(" ", "").upper()) - {"A"}
        want = {f[1].upper() for f in flags if f.startswith("+")} - {"A"}
        if have != want:
            problems.append("C:\%s has the attributes %s, not %s: %s" % (
                name, "".join(sorted(have)) or "none", "".join(sorted(want)), out.strip()))
    return problems


def read_only(case):
    path = os.path.join(case, "readonly.txt")
    return [l.strip() for l in open(path) if l.strip()] if os.path.exists(path) else []


def kept_read_only(case):
    """The read-only files that DOSBox keeps: all but those its COPY
    replaces, where the case says so (dosbox.txt)."""
    if not os.path.exists(os.path.join(case, "dosbox.txt")):
        return read_only(case)
    return [n for n in read_only(case) if not n.upper().startswith("NET/")]


def host_read_only(c_dir, names):
    """The host's stand-in for the DOS read-only attribute: no write bits.
    Names are matched without regard to case, with / or \\ between parts."""
    for n in names:
        p = c_dir
        for part in n.replace("\\", "/").split("/"):
            hit = [e for e in os.listdir(p) if e.lower() == part.lower()]
            p = os.path.join(p, hit[0] if hit else part)
        if os.path.exists(p):
            os.chmod(p, 0o555 if os.path.isdir(p) else 0o444)


def expected_rc(key_bytes):
    """0 after the Esc that leaves the program, 3 when the input ends first."""
    return "0" if key_bytes.endswith(NAMED["Esc"]) else "3"


# What the program leaves beside itself when it runs from drive C.
OWN_FILES = ("LOMSAP.COM", "LOMSAPT.COM", "KEYS.IN", "RC.TXT", "SCREEN.DMP")


def run_from_c(args, c_dir, com, key_bytes, work):
    """The program in the root of drive C, run from there; returns (ok, exit
    code or message); what it brought along is gone from c_dir afterwards."""
    shutil.copy(com, os.path.join(c_dir, os.path.basename(com)))
    with open(os.path.join(c_dir, "KEYS.IN"), "wb") as f:
        f.write(key_bytes)
    ok, rc = run_dosbox(work, c_dir, c_dir, os.path.basename(com) + " < KEYS.IN",
                        mounts=['mount c "%s"' % c_dir, "c:"])
    for n in OWN_FILES[:-1]:
        if os.path.exists(os.path.join(c_dir, n)):
            os.remove(os.path.join(c_dir, n))
    return ok, rc


def kur_run(args, case, work):
    """The case's install without the screen: LOMSAP /KUR in DOSBox (on FAT
    images where the case has read-only files) and --install on the host,
    against kur.txt and install.txt, and drive C of the one against the
    other's."""
    ro = read_only(case)
    base = os.path.join(work, "dos-kur")
    dc, ds = prepare(case, work, "dos-kur")
    shutil.copy(args.com, os.path.join(ds, "LOMSAP.COM"))
    cmd = "LOMSAP.COM %s > OUT.TXT" % " ".join(KUR)
    if ro:
        hd, fl = make_images(base, dc, ds)
        for name in ro:
            mtools("mattrib", "+r", "-i", hd + HD_PART, "::/" + name)

        def read_rc():
            try:
                return mtools("mtype", "-i", fl, "::RC.TXT").decode()
            except RuntimeError:
                return None
        ok, rc = run_dosbox(work, None, None, cmd, read_rc=read_rc, mounts=[
            'imgmount c "%s" -t hdd -fs fat' % hd, 'imgmount a "%s" -t floppy' % fl, "a:"])
        out = mtools("mtype", "-i", fl, "::OUT.TXT", check=False).decode("latin-1") if ok else ""
        dos_c = os.path.join(base, "c-out")
        get_tree(hd + HD_PART, dos_c)
    else:
        ok, rc = run_dosbox(work, dc, ds, cmd)
        o = os.path.join(ds, "OUT.TXT")
        out = open(o, "rb").read().decode("latin-1") if os.path.exists(o) else ""
        dos_c = dc
    if not ok:
        return ["DOS /KUR: " + rc]
    hc, hs = prepare(case, work, "host-kur")
    host_read_only(hc, ro)
    hrc, hout = host_kur(args.host, hc, hs)
    problems = kur_problems(case, "host --install", hrc, hout, "install.txt")
    dosbox = os.path.exists(os.path.join(case, "dosbox.txt"))
    if dosbox:
        # Drive C to compare with: the files DOSBox's COPY replaces writable.
        hc, hs = prepare(case, work, "host-kur-dosbox")
        host_read_only(hc, kept_read_only(case))
        host_kur(args.host, hc, hs)
    fixture, have = tree(os.path.join(case, "c")), tree(dos_c)
    return (problems + kur_problems(case, "DOS /KUR", rc, out, "dosbox.txt" if dosbox else "kur.txt") +
            ["/KUR against --install: " + p for p in compare_trees(dos_c, hc)] +
            ["DOS /KUR: read-only C:\\%s was changed" % n for n in kept_read_only(case)
             if have.get(n.lower()) != fixture.get(n.lower())])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--case", required=True)
    ap.add_argument("--com", required=True, help="LOMSAP.COM")
    ap.add_argument("--dump-com", required=True, help="LOMSAPT.COM (screen dump)")
    ap.add_argument("--host", required=True, help="the host build's lomsap")
    ap.add_argument("--work", required=True)
    ap.add_argument("--images", action="store_true",
                    help="drive C on a hard-disk image and the start directory on a "
                         "floppy image (files only)")
    args = ap.parse_args()
    args.com, args.dump_com, args.host = (os.path.abspath(p) for p in
                                          (args.com, args.dump_com, args.host))

    case = os.path.join(HERE, "cases", args.case)
    work = os.path.abspath(os.path.join(args.work, args.case + ("-images" if args.images else "")))
    os.makedirs(work, exist_ok=True)
    why = dosbox_usable(work)
    if not why and args.images and not shutil.which("mformat"):
        why = "mtools is not installed (tools/packages.txt lists it)"
    if why:
        print(CANNOT_RUN % why)
        return 1

    keys = parse_keys(open(os.path.join(case, "keys.txt")).read())
    screen_path = os.path.join(case, "screen.txt")
    if os.path.exists(screen_path):
        screen_keys = parse_keys(open(screen_path).read())
    else:
        screen_keys = keys[:-1] if keys and keys[-1] == NAMED["Esc"] else keys
    key_bytes, screen_bytes = b"".join(keys), b"".join(screen_keys)
    want = expected_rc(key_bytes)
    problems = []
    if os.path.exists(os.path.join(case, "kur.txt")) and not args.images:
        problems += kur_run(args, case, work)

    if read_only(case) or attributes(case):
        args.images = True
    if args.images:
        found, dos_c = run_on_images(args, case, work, key_bytes)
        problems += found
        host_c, host_start = prepare(case, work, "host")
        host_read_only(host_c, kept_read_only(case))
        hrc, err = run_host(args.host, host_c, host_start, key_bytes)
        if str(hrc) != want:
            problems.append("host: lomsap ended with status %d: %s" % (hrc, err.strip()))
        if dos_c:
            problems += compare_trees(dos_c, host_c)
            problems += ["DOS: " + p for p in check_expect(case, dos_c)]
            fixture = tree(os.path.join(case, "c"))
            have = tree(dos_c)
            problems += ["DOS: read-only C:\\%s was changed" % n for n in kept_read_only(case)
                         if have.get(n.lower()) != fixture.get(n.lower())]
        return report(args.case, key_bytes, problems,
                      "drive C on a FAT image identical to the host's")

    from_c = os.path.exists(os.path.join(case, "fromc"))

    # Files: the whole key script on both targets.
    dos_c, dos_start = prepare(case, work, "dos")
    setup_path = os.path.join(case, "autoexec.txt")
    setup = open(setup_path).read().strip() + "\n" if os.path.exists(setup_path) else ""
    if from_c:
        ok, rc = run_from_c(args, dos_c, args.com, key_bytes, work)
    else:
        shutil.copy(args.com, os.path.join(dos_start, "LOMSAP.COM"))
        with open(os.path.join(dos_start, "KEYS.IN"), "wb") as f:
            f.write(key_bytes)
        ok, rc = run_dosbox(work, dos_c, dos_start, setup + "LOMSAP.COM < KEYS.IN")
    if not ok:
        problems.append("DOS: " + rc)
    elif rc != want:
        problems.append("DOS: LOMSAP.COM ended with exit code %s, expected %s" % (rc, want))
    if setup:
        problems += ["DOS: " + p for p in check_expect(case, dos_c)]
        return report(args.case, key_bytes, problems, "DOS result as expected")
    host_c, host_start = prepare(case, work, "host")
    hrc, err = run_host(args.host, host_c, host_c if from_c else host_start, key_bytes)
    if str(hrc) != want:
        problems.append("host: lomsap ended with status %d, expected %s: %s" %
                        (hrc, want, err.strip()))
    if ok:
        problems += compare_trees(dos_c, host_c)
    problems += ["host: " + p for p in check_expect(case, host_c)]

    # Screen: the screen keys, then both dump their screens at the end of input.
    sd_c, sd_start = prepare(case, work, "dos-screen")
    if from_c:
        ok, rc = run_from_c(args, sd_c, args.dump_com, screen_bytes, work)
        dos_dump = os.path.join(sd_c, "SCREEN.DMP")
    else:
        shutil.copy(args.dump_com, os.path.join(sd_start, "LOMSAPT.COM"))
        with open(os.path.join(sd_start, "KEYS.IN"), "wb") as f:
            f.write(screen_bytes)
        ok, rc = run_dosbox(work, sd_c, sd_start, "LOMSAPT.COM < KEYS.IN")
        dos_dump = os.path.join(sd_start, "SCREEN.DMP")
    if not ok:
        problems.append("DOS screen run: " + rc)
    elif rc != "3" or not os.path.exists(dos_dump):
        problems.append("DOS screen run: exit code %s and %s SCREEN.DMP" %
                        (rc, "a" if os.path.exists(dos_dump) else "no"))
    hs_c, hs_start = prepare(case, work, "host-screen")
    host_dump = os.path.join(work, "host-screen", "screen.dump")
    hrc, err = run_host(args.host, hs_c, hs_c if from_c else hs_start, screen_bytes, host_dump)
    if hrc != 3 or not os.path.exists(host_dump):
        problems.append("host screen run: status %d, expected 3 and a dump: %s" %
                        (hrc, err.strip()))
    if os.path.exists(dos_dump) and os.path.exists(host_dump):
        a = open(dos_dump, "rb").read().decode("utf-8", "replace").split("\n")
        b = open(host_dump, "rb").read().decode("utf-8", "replace").split("\n")
        for i in range(max(len(a), len(b))):
            la = a[i] if i < len(a) else "(none)"
            lb = b[i] if i < len(b) else "(none)"
            if la != lb:
                problems.append("screen dump line %d differs\n  DOS:  %s\n  host: %s" %
                                (i + 1, la, lb))

    return report(args.case, key_bytes, problems, "drive C and screen identical on DOS and host")


def report(name, key_bytes, problems, success):
    if problems:
        print("case %s (keys %r):" % (name, key_bytes))
        for p in problems:
            print("  " + p)
        return 1
    print("case %s: %s" % (name, success))
    return 0


if __name__ == "__main__":
    sys.exit(main())
