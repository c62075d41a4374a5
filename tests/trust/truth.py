#!/usr/bin/env python3
"""Every word true: the real lomsap installs without the screen (--install)
on a demo drive, fresh and with a client installed, while the drive refuses
what a real one may refuse: a rename from the Nth on (a remote file system
that will not rename over a name), every change from the Nth on (a drive
that turns read-only part-way), TCP.BAT or CONFIG.SYS as something that
cannot be replaced (a directory, a FIFO, a dangling link, a link out of
drive C, an immutable file), a write-protected C:\\NET, a lock that cannot be
taken, a disk that runs full (a small tmpfs, as root), a start directory
that cannot be read, files whose status cannot be had from the Nth stat on
(a failing disk), a disk full from the Nth copy on, a damaged read-only
client file with the size and time of net\\'s. After each run each step
line of the four files is checked against the disk: a file said to be
changed or written holds the new content under its own name; a file said
to be kept is as it was and was there; a file said not to be written is as
it was and was no file; no file is only under a temporary name; the exit
status is 1 exactly when a line says a step could not be done; on a disk
that only ran full no line says a read failed, and each file it had no
room for says so. With .BAK files of the user's beside the start-up files
or in their place, and with what a cut run left, every line is checked the
same way against an install of the drive without them, and every .BAK
stays as it was. And every file of net\\ has one line, true against
C:\\NET: copied, new or over another file, holds net\\'s bytes; unchanged
held them before and holds them now; not copied is as it was; a full disk
is said only where it was.

usage: truth.py PATH-OF-LOMSAP SOURCE-DIR
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivelib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
STRACE = drivelib.strace_or_fail()

FILES = {"C:\\CONFIG.SYS": "CONFIG.SYS", "C:\\AUTOEXEC.BAT": "AUTOEXEC.BAT",
         "C:\\NET\\SYSTEM.INI": "NET/SYSTEM.INI", "C:\\TCP.BAT": "TCP.BAT"}
DONE = {"changed", "written (new)", "unchanged"}
# The calls that change a drive, for one that turns read-only part-way.
CHANGE_CALLS = "renameat,renameat2,unlinkat,linkat,mkdirat,mkdir,fdatasync,fsync,utimensat,copy_file_range"

WORK = tempfile.mkdtemp(prefix="lomsap-truth-")
failures = []
figures = {"runs": 0, "refused": 0, "said done wrongly": 0, "said kept or not written wrongly": 0,
           "only under a temporary name": 0, "full-disk runs": 0, "wrong reasons": 0,
           ".BAK runs": 0, ".BAK changed": 0,
           "copy lines": 0, "copy lines untrue": 0, "stat faults": 0, "disk full": 0}
# The commit step's temporary names: the new content while written, and whole.
OWN = (".$$$", ".$$Y")


def check(ok, what):
    if not ok:
        failures.append(what)


def kind(path):
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return "missing"
    if stat.S_ISLNK(st.st_mode):
        return "link"
    if stat.S_ISDIR(st.st_mode):
        return "dir"
    if stat.S_ISFIFO(st.st_mode):
        return "fifo"
    with open(path, "rb") as f:
        return f.read()


def state(c):
    return {rel: kind(os.path.join(c, rel)) for rel in FILES.values()}


def pristine(installed):
    root = os.path.join(WORK, "pristine-%d" % installed)
    if not os.path.exists(root):
        drivelib.make_drive(SOURCE, root, installed)
    return root


def fresh(installed, name="drive"):
    root = os.path.join(WORK, name)
    if os.path.exists(root):
        subprocess.run(["chattr", "-R", "-i", root], stderr=subprocess.DEVNULL)
        for d, dirs, files in os.walk(root):
            os.chmod(d, 0o755)
        shutil.rmtree(root)
    shutil.copytree(pristine(installed), root, symlinks=True)
    return root


def install(root, prefix=()):
    r = subprocess.run(list(prefix) + [LOMSAP, "--drive-c", os.path.join(root, "c"), "--install"],
                       cwd=os.path.join(root, "start"), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=60)
    figures["runs"] += 1
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def expected_new(installed):
    """The four files as an undisturbed install leaves them."""
    root = fresh(installed, "reference")
    status, out, err = install(root)
    assert status == 0, out + err
    return state(os.path.join(root, "c"))


NEW = {}


def net_files(root):
    """The files of net\\ that are copied (the settings file is patched)."""
    net = os.path.join(root, "start", "net")
    out = {}
    for n in os.listdir(net) if os.path.isdir(net) and not os.path.islink(net) else []:
        p = os.path.join(net, n)
        if os.path.isfile(p) and n != "SYSTEM.INI":
            with open(p, "rb") as f:
                out[n] = f.read()
    return out


def client_files(c):
    """C:\\NET's files by their names."""
    d = os.path.join(c, "NET")
    out = {}
    for n in os.listdir(d) if os.path.isdir(d) and not os.path.islink(d) else []:
        p = os.path.join(d, n)
        if os.path.isfile(p) and not os.path.islink(p):
            with open(p, "rb") as f:
                out[n.upper()] = f.read()
    return out


COPY_LINE = re.compile(r"^C:\\NET\\([^:]+): (.*)$", re.M)
MADE_EMPTY = "C:\\NET was made, and stays empty"
NET_CUT = re.compile(r"^(net\\: no file to copy|net\\: could not be read to its end|"
                     r"C:\\NET: could not be made)", re.M)


def verify_copies(tag, source, old, now, out, disk_full):
    """Each file of net\\ (source) has one line, true against C:\\NET
    before (old) and after (now) the run; where a line of net\\ says that its
    listing found nothing or stopped, or C:\\NET's that nothing was copied
    into it, a file without a line is as it was. Whether those two give the
    true reason is not asked here."""
    lines = {}
    for name, said in COPY_LINE.findall(out):
        if name != "SYSTEM.INI":
            check(name not in lines, tag + "two lines for C:\\NET\\" + name)
            lines[name] = said
    cut = NET_CUT.search(out) is not None
    for name, data in source.items():
        said = lines.get(name)
        if said is None:
            check(cut and now.get(name) == old.get(name), tag + "no line for net\\%s:\n%s" % (name, out))
            continue
        figures["copy lines"] += 1
        if said.startswith("copied from net\\"):
            true = now.get(name) == data and (name in old) == said.endswith("(replaced)")
        elif said == "unchanged (the same as in net\\)":
            true = old.get(name) == data and now.get(name) == data
        else:
            true = now.get(name) == old.get(name) and (disk_full or not said.endswith("the disk is full"))
        if not true:
            figures["copy lines untrue"] += 1
            check(False, tag + "C:\\NET\\%s: %r, but it holds %r (before: %r)" % (
                name, said, now.get(name, b"<none>")[:30], old.get(name, b"<none>")[:30]))


def verify(what, root, before, status, out, err, leftovers_ok=False, new=None, old_client=None,
           disk_full=False):
    """The report against the disk. A drive that turned read-only cannot
    take the removal of a temporary file either: leftovers_ok. old_client:
    C:\\NET's files before the run, whose copy lines are then checked;
    disk_full: the disk may have been full."""
    c = os.path.join(root, "c")
    now = state(c)
    new = new or NEW[what[1]]
    steps = dict(re.findall(r"^(C:\\[^:]+): (.*)$", out, re.M))
    failed = [l for l in out.splitlines() if "kept as it was" in l or "could not" in l
              or "not written" in l or "not copied" in l or "no file to copy" in l]
    tag = "%s: " % what[0]
    # Refused before any step (drive C cannot be looked at): said on
    # standard error, status 2, and nothing changed.
    if status == 2 and not steps:
        check(err.startswith("lomsap: ") and now == before,
              tag + "refused, but %r, drive %s" % (err, "unchanged" if now == before else "changed"))
        return
    check(status == (1 if failed else 0), tag + "exit status %d, report:\n%s%s" % (status, out, err))
    for dos, rel in FILES.items():
        line = steps.get(dos)
        if line is None:
            continue
        if line in DONE:
            if now[rel] != new[rel]:
                figures["said done wrongly"] += 1
                check(False, tag + "%s said %r but holds %r" % (dos, line, str(now[rel])[:60]))
        elif line.startswith("kept as it was") or line.startswith("not written"):
            # Kept: it was there and is as it was. Not written: there was no
            # file (nothing, or what is no file) and that is as it was; where
            # the drive's file status fails, the program cannot tell whether
            # the file is there, and "not written" of a file that is there
            # is still true.
            figures["refused"] += 1
            kept = line.startswith("kept")
            true = now[rel] == before[rel] and (before[rel] != "missing" if kept else
                                                not isinstance(before[rel], bytes)
                                                or "stat fails" in tag or "stat #" in tag)
            if not true:
                figures["said kept or not written wrongly"] += 1
            check(true, tag + "%s said %r but is %r, was %r"
                  % (dos, line, str(now[rel])[:60], str(before[rel])[:60]))
        if before[rel] != "missing" and now[rel] == "missing":
            figures["only under a temporary name"] += 1
            check(False, tag + "%s is gone (only under a temporary name?)" % dos)
    for d, dirs, files in os.walk(c):
        for n in files:
            check(leftovers_ok or not n.endswith(OWN) and ".lomsap-copy" not in n,
                  tag + "left behind: " + os.path.join(d, n))
    if old_client is not None:
        verify_copies(tag, net_files(root), old_client, client_files(c), out, disk_full)


def calls(installed, name):
    """The calls of name an undisturbed install makes, counted from 1, once
    the program runs: from the first after the dynamic loader's and the
    check of the drive C option (the first call that names its path), to
    one past the last."""
    root = fresh(installed, "count")
    log = os.path.join(WORK, "count.log")
    install(root, [STRACE, "-f", "-qq", "-o", log, "-e", "trace=" + name])
    with open(log) as f:
        found = [l for l in f if re.match(r"(?:\d+\s+)?%s\(" % name, l)]
    c = os.path.join(root, "c")
    start = next((i + 2 for i, l in enumerate(found) if '"%s"' % c in l), 1)
    return range(start, len(found) + 2)


def strace(inject):
    return [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + inject.split(":")[0],
            "-e", "inject=" + inject]


def case(what, installed, prepare=None, prefix=(), leftovers_ok=False, disk_full=False):
    root = fresh(installed)
    c = os.path.join(root, "c")
    if prepare:
        prepare(c)
    before = state(c)
    old_client = client_files(c)
    status, out, err = install(root, prefix)
    verify((what, installed), root, before, status, out, err, leftovers_ok, old_client=old_client,
           disk_full=disk_full)
    if leftovers_ok:
        # The drive writable again: the next run completes and clears them;
        # what it makes is what an undisturbed run makes of that drive.
        ref = os.path.join(WORK, "again")
        shutil.rmtree(ref, ignore_errors=True)
        shutil.copytree(root, ref, symlinks=True)
        for d, dirs, files in os.walk(os.path.join(ref, "c")):
            for n in files:
                if n.endswith(OWN):
                    os.remove(os.path.join(d, n))
        install(ref)
        before = state(c)
        again = install(root)
        verify((what + ", then again", installed), root, before, *again, new=state(os.path.join(ref, "c")))
        check(again[0] == 0, what + ", then again: status %d\n%s" % (again[0], again[1]))
    return status, out, err


def waiting_for_a_key(proc):
    """True once the program blocks reading its standard input."""
    try:
        with open("/proc/%d/syscall" % proc.pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == 0


USER_BAKS = {"CONFIG.BAK": b"DEVICE=C:\\QEMM\\QEMM386.SYS RAM\r\nFILES=30\r\n",
             "AUTOEXEC.BAK": b"PATH C:\\DOS;C:\\QEMM\r\n", "TCP.BAK": b"REM 1994\r\n",
             "NET/SYSTEM.BAK": b"[user]\r\n"}


def with_user_baks(what, installed, prepare, like):
    """The install on a drive that prepare made, with the user's .BAKs
    beside it, checked line by line against the install of the drive that
    like makes (the same without them, or as a cut run would have left it
    whole); the .BAKs stay as they were."""
    ref = fresh(installed, "bak-reference")
    like(os.path.join(ref, "c"))
    status, out, err = install(ref)
    check(status == 0, what + ", the reference: status %d\n%s%s" % (status, out, err))
    new = state(os.path.join(ref, "c"))
    root = fresh(installed)
    c = os.path.join(root, "c")
    prepare(c)
    baks = {n: d for n, d in USER_BAKS.items() if os.path.isdir(os.path.dirname(os.path.join(c, n)))}
    for name, data in baks.items():
        with open(os.path.join(c, name), "wb") as f:
            f.write(data)
    before = state(c)
    status, out, err = install(root)
    figures[".BAK runs"] += 1
    verify((what, installed), root, before, status, out, err, new=new)
    check(status == 0, what + ": status %d\n%s" % (status, out))
    for name, data in baks.items():
        if kind(os.path.join(c, name)) != data:
            figures[".BAK changed"] += 1
            check(False, what + ": the user's %s changed or went" % name)
    for dos, rel in FILES.items():
        data = kind(os.path.join(c, rel))
        check(not isinstance(data, bytes) or b"QEMM" not in data and b"1994" not in data,
              what + ": %s took the user's .BAK" % dos)
    return out


def changed_while_waiting(what, installed, change):
    """Another program changes drive C while lomsap waits at its main
    screen; the install that follows must give what it gives on a drive
    that was so from the start."""
    a = fresh(installed, "waiting")
    proc = subprocess.Popen([LOMSAP, "--drive-c", os.path.join(a, "c")], cwd=os.path.join(a, "start"),
                            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for _ in range(500):
        if waiting_for_a_key(proc):
            break
        time.sleep(0.01)
    change(os.path.join(a, "c"))
    err = proc.communicate(drivelib.KEYS, timeout=60)[1]
    check(proc.returncode == 0, what + ": status %d %r" % (proc.returncode, err))
    b = fresh(installed, "from-the-start")
    change(os.path.join(b, "c"))
    drivelib.run(LOMSAP, b)
    ta, tb = drivelib.tree(os.path.join(a, "c")), drivelib.tree(os.path.join(b, "c"))
    check(ta == tb, what + ": the drive differs from an install on a drive that was so at the start: "
          + ", ".join(sorted(k for k in set(ta) | set(tb) if ta.get(k) != tb.get(k))))


def remove(*names):
    def change(c):
        for n in names:
            os.remove(os.path.join(c, n))
    return change


def put(name, text):
    def change(c):
        with open(os.path.join(c, name), "wb") as f:
            f.write(text)
    return change


def full_disk(installed, room_kb):
    """The install on a tmpfs of 64 KB with room_kb KB of it free: every
    line true (verify), no read said to fail, and each of the four files
    that could not be written says the disk is full. False where no tmpfs
    can be mounted here."""
    root = fresh(installed, "full")
    c, keep = os.path.join(root, "c"), os.path.join(root, "c-files")
    os.rename(c, keep)
    os.mkdir(c)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", c],
                      stderr=subprocess.DEVNULL).returncode != 0:
        return False
    try:
        shutil.copytree(keep, c, symlinks=True, dirs_exist_ok=True)
        fill = os.path.join(c, "FILL.DAT")
        fd = os.open(fill, os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(fd, b"F" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(fd)
        os.truncate(fill, max(0, os.path.getsize(fill) - room_kb * 1024))
        before = state(c)
        status, out, err = install(root)
        figures["full-disk runs"] += 1
        what = ("full disk, %d KB free" % room_kb, installed)
        verify(what, root, before, status, out, err)
        for dos in FILES:
            line = dict(re.findall(r"^(C:\\[^:]+): (.*)$", out, re.M)).get(dos, "")
            wrong = "could not be read" in line or (
                (line.startswith("kept") or line.startswith("not written")) and
                line not in ("kept as it was: the disk is full", "not written: the disk is full",
                             "not written: there is no such file"))
            if wrong:
                figures["wrong reasons"] += 1
            check(not wrong, "%s, %s: %s: %r" % (what[0], "installed" if installed else "fresh", dos, line))
    finally:
        subprocess.run(["umount", "-l", c])
    return True


def openat_of_start(root):
    """Which openat call of an install opens the start directory itself."""
    log = os.path.join(WORK, "openat.log")
    subprocess.run([STRACE, "-qq", "-o", log, "-e", "trace=openat", LOMSAP, "--drive-c",
                    os.path.join(root, "c"), "--install"], cwd=os.path.join(root, "start"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(os.path.join(root, "c", "NET"), ignore_errors=True)
    with open(log) as f:
        calls = [l for l in f if l.startswith("openat(")]
    return next(i + 1 for i, l in enumerate(calls) if l.startswith('openat(AT_FDCWD, ".", '))


def main():
    for installed in (False, True):
        NEW[installed] = expected_new(installed)

    # A disk that runs full: each line says so, and only so.
    for installed in (False, True):
        for room in range(0, 68, 4):
            if not full_disk(installed, room):
                print("full-disk cases not tried: no tmpfs can be mounted here (they need root)")
                break

    # Between two keys, what another program did is what the next action
    # sees: files removed (and new ones that reuse their inode numbers),
    # files made, files changed.
    for installed in (False, True):
        label = "installed" if installed else "fresh"
        changed_while_waiting(label + ": CONFIG.SYS and AUTOEXEC.BAT removed", installed,
                              remove("CONFIG.SYS", "AUTOEXEC.BAT"))
        changed_while_waiting(label + ": CONFIG.SYS replaced", installed,
                              lambda c: (remove("CONFIG.SYS")(c), put("CONFIG.SYS", b"FILES=30\r\n")(c)))
        changed_while_waiting(label + ": TCP.BAT made", installed, put("TCP.BAT", b"REM MINE\r\n"))

    # A net\\ that gives no files is reported as what it is.
    def source(how):
        def prepare(c):
            net = os.path.join(os.path.dirname(c), "start", "net")
            shutil.rmtree(net)
            if how == "a file":
                open(net, "wb").close()
            elif how == "a link out of the start directory":
                os.symlink(WORK, net)
            elif how == "empty":
                os.mkdir(net)
        return prepare
    for how, why in (("missing", "there is none"), ("empty", "it holds no files"),
                     ("a file", "it is not a directory"),
                     ("a link out of the start directory", "it leads out of the start directory, or nowhere")):
        status, out, _ = case("net\\ " + how, False, source(how))
        # A fresh install made C:\\NET before it found nothing to copy.
        check(("net\\: no file to copy (%s): %s\n" % (why, MADE_EMPTY)) in out, "net\\ %s:\n%s" % (how, out))
    root = fresh(False)
    status, out, _ = install(root, strace("getdents64:error=EIO") + ["-P", os.path.join(root, "start", "net")])
    check(status == 1 and "net\\: no file to copy (it cannot be read: Input/output error): %s\n" % MADE_EMPTY
          in out,
          "net\\ unreadable: status %d\n%s" % (status, out))
    # The start directory that holds net\\ cannot be listed, or opened.
    unreadable = "net\\: no file to copy (it cannot be read: the start directory cannot be read: " \
                 "Input/output error): %s\n" % MADE_EMPTY
    root = fresh(False)
    status, out, _ = install(root, strace("getdents64:error=EIO") + ["-P", os.path.join(root, "start")])
    check(status == 1 and unreadable in out, "start directory unlisted: status %d\n%s" % (status, out))
    root = fresh(False)
    status, out, _ = install(root, strace("openat:error=EIO:when=%d" % openat_of_start(root)))
    check(status == 1 and unreadable in out, "start directory unopened: status %d\n%s" % (status, out))

    # A .BAK is the user's, whether or not the file it goes with is there;
    # a file missing beside the whole new content of a cut run (its .$$Y)
    # is that content, and a .$$Y beside its file is a commit that never came.
    def none(c):
        pass

    def cut(installed):
        # The old files removed, the renames not yet made: what the cut run
        # was putting in place waits under .$$Y.
        def prepare(c):
            for rel in ("CONFIG.SYS", "AUTOEXEC.BAT"):
                p = os.path.join(c, rel)
                os.remove(p)
                with open(p[:-4] + ".$$Y", "wb") as f:
                    f.write(NEW[installed][rel])
        return prepare

    def as_cut(installed):
        def prepare(c):
            for rel in ("CONFIG.SYS", "AUTOEXEC.BAT"):
                with open(os.path.join(c, rel), "wb") as f:
                    f.write(NEW[installed][rel])
        return prepare

    def stale(c):
        for rel in ("CONFIG.$$Y", "AUTOEXEC.$$Y"):
            with open(os.path.join(c, rel), "wb") as f:
                f.write(b"REM NOT THE BASE\r\n")

    for installed in (False, True):
        label = "installed" if installed else "fresh"
        with_user_baks(label + ": the user's .BAKs beside the start-up files", installed, none, none)
        out = with_user_baks(label + ": the user's .BAKs, no start-up files", installed,
                             remove("CONFIG.SYS", "AUTOEXEC.BAT"), remove("CONFIG.SYS", "AUTOEXEC.BAT"))
        check("C:\\CONFIG.SYS: written (new)\n" in out, label + ", no start-up files:\n" + out)
        with_user_baks(label + ": CONFIG.SYS missing beside its .BAK, AUTOEXEC.BAT there", installed,
                       remove("CONFIG.SYS"), remove("CONFIG.SYS"))
        with_user_baks(label + ": a cut run's whole contents, the files missing", installed,
                       cut(installed), as_cut(installed))
        with_user_baks(label + ": commits that never came", installed, stale, none)

    for installed in (False, True):
        label = "installed" if installed else "fresh"
        # Renames refused from the Nth on, up to past the last one.
        for n in range(1, 16):
            case("%s: renames refused from #%d on" % (label, n), installed,
                 prefix=strace("renameat,renameat2:error=EPERM:when=%d+" % n))
        # A drive that turns read-only after its Nth change.
        for n in range(1, 40, 3):
            case("%s: read-only after change #%d" % (label, n), installed,
                 prefix=strace(CHANGE_CALLS + ":error=EROFS:when=%d+" % n), leftovers_ok=True)

        # What cannot be replaced, or must be replaced without being
        # written through.
        outside = os.path.join(WORK, "outside.txt")
        with open(outside, "wb") as f:
            f.write(b"not drive C's\r\n")

        def make(rel, how):
            def prepare(c):
                p = os.path.join(c, rel)
                if os.path.lexists(p):
                    os.remove(p)
                if how == "dir":
                    os.mkdir(p)
                elif how == "fifo":
                    os.mkfifo(p)
                elif how == "dangling link":
                    os.symlink("NOWHERE.BAT", p)
                elif how == "link out of drive C":
                    os.symlink(outside, p)
                elif how == "immutable":
                    with open(p, "wb") as f:
                        f.write(b"REM MINE\r\n")
                    if subprocess.run(["chattr", "+i", p], stderr=subprocess.DEVNULL).returncode != 0:
                        # No immutable files here: a file system that
                        # refuses to rename over it says the same.
                        os.chmod(p, 0o444)
            return prepare

        for rel in ("TCP.BAT", "CONFIG.SYS"):
            for how in ("dir", "fifo", "dangling link", "link out of drive C", "immutable"):
                case("%s: %s a %s" % (label, rel, how), installed, make(rel, how))
        with open(outside, "rb") as f:
            check(f.read() == b"not drive C's\r\n", "the file outside drive C was written through a link")

        # A write-protected C:\NET still shows the installed client, and
        # its settings file is kept.
        if installed:
            def protect(c):
                os.chmod(os.path.join(c, "NET"), 0o555)
            status, out, _ = case("write-protected C:\\NET", True, protect)
            check("C:\\NET\\SYSTEM.INI: kept as it was" in out, "write-protected C:\\NET:\n" + out)
            root = fresh(True)
            os.chmod(os.path.join(root, "c", "NET"), 0o555)
            r = subprocess.run([LOMSAP, "--drive-c", os.path.join(root, "c"), "--workgroup", "X"],
                               cwd=os.path.join(root, "start"), capture_output=True, text=True)
            check("there is no such file" not in r.stdout,
                  "write-protected C:\\NET hides the installed client: " + r.stdout)

        # A lock that cannot be taken for another reason than a running
        # lomsap: said, and the install goes on.
        for errno_name in ("ENOLCK", "EOPNOTSUPP", "EINVAL"):
            status, out, err = case("%s: flock fails with %s" % (label, errno_name), installed,
                                    prefix=strace("flock:error=" + errno_name))
            check(status == 0 and "not kept apart" in err,
                  "flock %s: status %d, stderr %r" % (errno_name, status, err))

        # The status of files that cannot be had from the Nth stat on, or at
        # the Nth alone (a failing disk): every file of net\ has its line,
        # and each line is true.
        for n in calls(installed, "newfstatat"):
            case("%s: stat fails from #%d on" % (label, n), installed,
                 prefix=strace("newfstatat:error=EIO:when=%d+" % n))
            case("%s: stat #%d fails" % (label, n), installed,
                 prefix=strace("newfstatat:error=EIO:when=%d" % n))
            figures["stat faults"] += 2
        # The disk full from the Nth copy on: said where it was.
        for n in calls(installed, "copy_file_range"):
            case("%s: the disk full from copy #%d on" % (label, n), installed,
                 prefix=strace("copy_file_range:error=ENOSPC:when=%d+" % n), disk_full=True)
            figures["disk full"] += 1

    # A client file of net\'s size and time but other bytes (damaged, or an
    # older client's): replaced where it can be, and where it is read-only
    # said not to be copied, with status 1.
    for read_only in (False, True):
        def damage(c, read_only=read_only):
            p = os.path.join(c, "NET", "UMB.COM")
            src = os.path.join(os.path.dirname(c), "start", "net", "UMB.COM")
            with open(src, "rb") as f:
                data = f.read()
            with open(p, "wb") as f:
                f.write(bytes(b ^ 0x55 for b in data))
            st = os.stat(src)
            os.utime(p, ns=(st.st_atime_ns, st.st_mtime_ns))
            if read_only:
                os.chmod(p, 0o444)
        what = "damaged C:\\NET\\UMB.COM of net\\'s size and time" + (", read-only" if read_only else "")
        status, out, _ = case(what, True, damage)
        want = "could not be copied from net\\" if read_only else "copied from net\\ (replaced)"
        check(("C:\\NET\\UMB.COM: %s\n" % want) in out and status == int(read_only),
              "%s: status %d\n%s" % (what, status, out))


try:
    main()
finally:
    subprocess.run(["chattr", "-R", "-i", WORK], stderr=subprocess.DEVNULL)
    for d, dirs, files in os.walk(WORK):
        os.chmod(d, 0o755)
    shutil.rmtree(WORK, ignore_errors=True)

print("runs: %(runs)d (%(full-disk runs)d on a full disk); steps kept and checked: %(refused)d; "
      "said done but not: %(said done wrongly)d; said kept or not written but not: "
      "%(said kept or not written wrongly)d; wrong reasons on a full disk: %(wrong reasons)d; "
      "files only under a temporary name: %(only under a temporary name)d; "
      "runs with a user's .BAK or a cut run's files: %(.BAK runs)d, .BAK files changed: %(.BAK changed)d; "
      "copy lines checked: %(copy lines)d, untrue: %(copy lines untrue)d (runs with stats failing: "
      "%(stat faults)d, with the disk full from the Nth copy on: %(disk full)d)" % figures)
for f in failures:
    print("FAIL:", f)
print("truth: %s" % ("passed" if not failures else "%d failed" % len(failures)))
sys.exit(1 if failures else 0)
