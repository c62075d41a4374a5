"""Shared by the trust scripts: a demo drive with a client installed under
the user's own names and network folder, drive trees, and the checks that
nothing the user has was lost.
"""
import os
import shutil
import subprocess
import sys

KEYS = b"\r\x1b"                      # Enter on the install item, then Esc
USER_NAMES = (b"KULLANICIPC", b"EVGRUBU")
USER_FOLDER = b"\\\\eski\\klasor"
# The files whose content must always be whole, old or new, and the name
# under which a whole new content waits for its commit (a .BAK of the
# user's is a file like any other: it must stay as it was).
WATCHED = [("CONFIG.SYS", "CONFIG.$$Y"), ("AUTOEXEC.BAT", "AUTOEXEC.$$Y"),
           ("NET/SYSTEM.INI", "NET/SYSTEM.$$Y"), ("TCP.BAT", "TCP.$$Y")]


def tcpbat(folder):
    lines = [b"", b"C:\\NET\\net initialize", b"C:\\NET\\netbind.com", b"C:\\NET\\umb.com",
             b"C:\\NET\\tcptsr.exe", b"C:\\NET\\tinyrfc.exe", b"C:\\NET\\nmtsr.exe",
             b"C:\\NET\\emsbfr.exe", b"C:\\NET\\net logon /yes", b"C:\\NET\\delay.exe 5",
             b'net use g: "' + folder + b'"', b"C:\\NET\\net share kelvoda=c:\\kelvoda /full /yes"]
    return b"\r\n".join(lines)


def settings_lines(raw):
    text = raw.replace(b"\r", b"")
    z = text.find(b"\x1a")
    if z >= 0:
        text = text[:z]
    lines = text.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def names_of(tree):
    """The computer name and workgroup a run shows on this drive."""
    if "NET/SYSTEM.INI" not in tree:
        return (b"ORMI", b"WORKGROUP")
    lines = settings_lines(tree["NET/SYSTEM.INI"])
    pc = lines[5][13:28].split(b"\0")[0] if len(lines) > 5 else b"ORMI"
    wg = lines[8][10:25].split(b"\0")[0] if len(lines) > 8 else b"WORKGROUP"
    return (pc, wg)


def with_names(raw, pc, wg):
    lines = raw.split(b"\r\n")
    lines[5] = lines[5][:13] + pc
    lines[8] = lines[8][:10] + wg
    return b"\r\n".join(lines)


def tree(root):
    t = {}
    for d, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(d, n)
            rel = os.path.relpath(p, root)
            if os.path.isdir(p) and not os.path.islink(p):
                t[rel] = b"<dir>"
            else:
                try:
                    with open(p, "rb") as f:
                        t[rel] = f.read()
                except OSError:
                    t[rel] = b"<unreadable>"
    return t


def run(lomsap, root, keys=KEYS, prefix=(), timeout=30, **kw):
    """lomsap on root/c from root/start with the key bytes on its input."""
    return subprocess.run(list(prefix) + [lomsap, "--drive-c", os.path.join(root, "c")],
                          cwd=os.path.join(root, "start"), input=keys, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=timeout, **kw)


def make_drive(source, root, installed):
    """A demo drive; installed: a client with the user's names and folder."""
    subprocess.run(["bash", os.path.join(source, "tools/make-demo.sh"), root], check=True,
                   stdout=subprocess.DEVNULL)
    if installed:
        shutil.copytree(os.path.join(root, "start/net"), os.path.join(root, "c/NET"))
        ini = os.path.join(root, "c/NET/SYSTEM.INI")
        with open(ini, "rb") as f:
            raw = f.read()
        with open(ini, "wb") as f:
            f.write(with_names(raw, *USER_NAMES))
        with open(os.path.join(root, "c/TCP.BAT"), "wb") as f:
            f.write(tcpbat(USER_FOLDER))


def temporary(k):
    return k.endswith(".$$$")


def problems(allowed, now, leftovers_allowed):
    """What is wrong with drive C now. allowed: the trees each file may be
    taken from (before and after an install, say); the first is the one
    whose files must not be lost."""
    out = []
    handled = set()
    before = allowed[0]
    for name, bak in WATCHED:
        handled |= {name, bak}
        if name in now:
            if all(now[name] != t.get(name) for t in allowed):
                out.append("%s is neither old nor new (%d bytes)" % (name, len(now[name])))
        elif bak in now and any(now[bak] == t.get(name) for t in allowed[1:]):
            if not leftovers_allowed:
                out.append(name + " only under " + bak)
        elif name in before:
            out.append(name + " lost")
        if bak in now and not leftovers_allowed and name in now:
            out.append(bak + " left behind")
    if names_of(now) not in [names_of(t) for t in allowed]:
        out.append("names shown are neither old nor new: %r" % (names_of(now),))
    for k in before:
        if k not in handled and k not in now:
            out.append(k + " lost")
    for k, v in now.items():
        if k in handled:
            continue
        if temporary(k) or ".lomsap-copy" in k:
            if not leftovers_allowed:
                out.append(k + " left behind")
            continue
        if all(v != t.get(k) for t in allowed):
            out.append(k + (" damaged" if any(k in t for t in allowed) else " should not exist"))
    return out


def strace_or_fail():
    """The path of strace; without it the script fails, saying what to do."""
    path = shutil.which("strace")
    if not path:
        print("FAILED: strace is not installed (tools/packages.txt lists it; "
              "ctest -LE trust leaves the trust tests out)")
        sys.exit(1)
    return path
