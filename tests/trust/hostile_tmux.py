#!/usr/bin/env python3
"""Hostile bytes end to end: lomsap in tmux at 80x25 on a drive whose
installed settings file holds names made of escape sequences, BEL and other
control bytes, and whose net\\ holds files with names a shell would act on.
Every byte the program sends to the terminal is captured (tmux pipe-pane):
none of the file's control bytes may reach the terminal raw, the names must
show as their CP437 glyphs, and the odd file names must be copied under
their own names with nothing run, but for a name with % (a DOS command
line takes it for a variable), which is not copied.

usage: hostile_tmux.py PATH-OF-LOMSAP SOURCE-DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tmuxlib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="lomsap-hostile-")
tmux = tmuxlib.Server(WORK)
screen = tmux.screen
CONF = tmux.conf
RAW = os.path.join(WORK, "terminal.raw")
MARK = os.path.join(WORK, "RAN")
CHECKS = tmuxlib.Checks()
check = CHECKS.check
failures = CHECKS.failures

# Names in the installed settings file (line index 5: after 13 characters,
# line index 8: after 10). Each is at most 15 bytes, and holds no CR, LF,
# Ctrl-Z or NUL (those the text rules take away before any name is seen).
COMPUTER = b"\x1b[6n\x07\x08\x7f\x9b\x1bcX"      # cursor report request, BEL, BS, DEL, CSI, reset
GROUP = b"\x1b]0;PWNED\x07\x01\x1f"              # set the window title; BEL; ^A ^_

# CP437 glyphs of the bytes above, as the screen must show them.
GLYPH = {0x1b: "←", 0x07: "•", 0x08: "◘", 0x7f: "⌂", 0x9b: "¢", 0x01: "☺", 0x1f: "▼"}


def shown(name):
    return "".join(GLYPH.get(b, chr(b)) for b in name)


# Legal 8.3 DOS names that a shell would expand, split or run. A canary
# program of each name that a shell would end up running lies on the PATH.
ODD_NAMES = ["A&B.TXT", "$(TOUCH)", "'Q'.DOS", "`ID`.BAT", "%PATH%.BAT", "!!.TXT", "~$HOME"]
CANARIES = ["TOUCH", "ID", "B.TXT", "Q", "HOME"]


def wait_for(what, test, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            if test():
                return True
        except (RuntimeError, IndexError):
            pass
        time.sleep(0.05)
    failures.append("timed out waiting for: " + what)
    return False


def settings_file(template):
    """The demo template with the hostile names at their columns."""
    lines = template.split(b"\r\n")
    lines[5] = lines[5][:13] + COMPUTER
    lines[8] = lines[8][:10] + GROUP
    return b"\r\n".join(lines)


def main():
    with open(CONF, "w") as f:
        f.write("set -g status off\nset -g default-terminal screen\n")
    root = os.path.join(WORK, "demo")
    subprocess.run(["bash", os.path.join(SOURCE, "tools/make-demo.sh"), root], check=True,
                   stdout=subprocess.DEVNULL)
    drive, start, net = (os.path.join(root, p) for p in ("c", "start", "start/net"))
    with open(os.path.join(net, "SYSTEM.INI"), "rb") as f:
        template = f.read()
    os.makedirs(os.path.join(drive, "NET"))
    with open(os.path.join(drive, "NET", "SYSTEM.INI"), "wb") as f:
        f.write(settings_file(template))
    for i, n in enumerate(ODD_NAMES):
        with open(os.path.join(net, n), "wb") as f:
            f.write(("contents of file %d\r\n" % i).encode())
    bindir = os.path.join(WORK, "bin")
    os.makedirs(bindir)
    for c in CANARIES:
        p = os.path.join(bindir, c)
        with open(p, "w") as f:
            f.write("#!/bin/sh\necho %s >> '%s'\n" % (c, MARK))
        os.chmod(p, 0o755)

    # The pane waits for a line before it starts lomsap, so that the
    # capture is running before the program's first byte.
    cmd = ("cd '%s' && read go && PATH='%s':\"$PATH\" '%s' --drive-c ../c; echo EXIT=$?; sleep 600"
           % (start, bindir, LOMSAP))
    s = "hostile"
    tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", s, cmd)
    tmux("pipe-pane", "-o", "-t", s, "cat > '%s'" % RAW)
    time.sleep(0.2)
    tmux("send-keys", "-t", s, "Enter")
    wait_for("main screen", lambda: "Ormi Software" in screen(s)[1])

    rows = screen(s)
    text = "\n".join(rows)
    check(shown(COMPUTER) in rows[15], "computer name not shown as glyphs %r: %r" % (shown(COMPUTER), rows[15]))
    check(shown(GROUP) in rows[16], "workgroup not shown as glyphs %r: %r" % (shown(GROUP), rows[16]))

    # Install: the odd names are copied, the names are patched in again.
    tmux("send-keys", "-t", s, "Enter")
    wait_for("install done", lambda: os.path.exists(os.path.join(drive, "TCP.BAT")))
    time.sleep(0.3)
    rows = screen(s)
    check(shown(COMPUTER) in rows[15], "after install, computer name: %r" % rows[15])
    tmux("send-keys", "-t", s, "Escape")
    wait_for("lomsap ended", lambda: any(r.startswith("EXIT=") for r in screen(s)))
    text = "\n".join(screen(s))
    check("EXIT=0" in text, "exit status: " + text)
    check("PWNED" not in tmux("display", "-p", "-t", s, "#{pane_title}"),
          "the settings file set the window title")
    tmux("pipe-pane", "-t", s)
    time.sleep(0.2)

    with open(RAW, "rb") as f:
        raw = f.read()
    check(len(raw) > 1000, "nothing captured from the terminal (%d bytes)" % len(raw))
    out = raw.decode("utf-8", errors="replace")
    # The capture holds the names as the glyphs the terminal got.
    check("←]0;PWNED•" in out, "the workgroup's glyphs are not in what the terminal got")
    # No BEL, no C1 control, no title, no cursor report, no reset: nothing
    # the file holds reaches the terminal as a control.
    for bad, what in (("\x07", "BEL"), ("\x9b", "C1 CSI"), ("\x1b]", "OSC (window title)"),
                      ("\x1b[6n", "cursor position request"), ("\x1bc", "terminal reset"),
                      ("\x01", "^A"), ("\x1f", "^_"), ("\x7f", "DEL"),
                      # ncurses moves the cursor with BS itself; the name's
                      # BS stands between BEL and DEL.
                      ("\x08\x7f", "BS and DEL of the name")):
        at = out.find(bad)
        check(at < 0, "%s sent to the terminal: ...%r..." % (what, out[max(0, at - 20):at + 20]))

    # Each odd name copied under its own name, byte for byte; nothing ran.
    for n in ODD_NAMES:
        dst = os.path.join(drive, "NET", n)
        if "%" in n:
            check(not os.path.exists(dst), "%s copied, though no DOS command line can carry it" % n)
            continue
        ok = os.path.exists(dst) and open(dst, "rb").read() == open(os.path.join(net, n), "rb").read()
        check(ok, "%s not copied under its own name: %s" % (n, sorted(os.listdir(os.path.join(drive, "NET")))))
    check(not os.path.exists(MARK), "a shell ran a canary: %s" % (open(MARK).read() if os.path.exists(MARK) else ""))
    for d in (start, drive, os.path.join(drive, "NET")):
        for n in os.listdir(d):
            check(n in ODD_NAMES or n.upper() == n or n == "net",
                  "unexpected file %s in %s" % (n, d))


try:
    main()
finally:
    tmux.kill()
    shutil.rmtree(WORK, ignore_errors=True)

CHECKS.report("hostile bytes")
