#!/usr/bin/env python3
"""Every signal whose default action ends the program and that can be
caught gives the terminal back: lomsap runs on a pseudo-terminal at 80x25,
draws its main screen, gets the signal, and must end by that signal having
left the alternate screen, shown the cursor and put the terminal's modes
back. SIGPIPE and SIGXFSZ are ignored: the program goes on and Esc ends it.

usage: signals_pty.py PATH-OF-LOMSAP SOURCE-DIR
"""
import atexit
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivelib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
WORK = tempfile.mkdtemp(prefix="lomsap-signals-")
atexit.register(shutil.rmtree, WORK, True)
drivelib.make_drive(SOURCE, WORK, True)
LEAVE_ALT = b"\x1b[?1049l"           # rmcup of TERM=xterm
ENDING = ["TERM", "HUP", "INT", "QUIT", "SEGV", "ABRT", "BUS", "FPE", "ILL", "USR1", "USR2",
          "ALRM", "VTALRM", "PROF", "XCPU", "SYS", "TRAP", "IO", "PWR", "STKFLT"]
IGNORED = ["PIPE", "XFSZ"]
failures = []


def read_for(fd, seconds, until=None):
    out = b""
    end = time.time() + seconds
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break                       # the child has gone
        if not chunk:
            break
        out += chunk
        if until and until in out:
            break
    return out


def start():
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.chdir(os.path.join(WORK, "start"))
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.environ["TERM"] = "xterm"
            os.execv(LOMSAP, [LOMSAP, "--drive-c", os.path.join(WORK, "c")])
        finally:
            os._exit(127)               # not through the parent's exit handlers
    modes = termios.tcgetattr(fd)
    first = read_for(fd, 10, until=b"KUR")
    if b"KUR" not in first:
        failures.append("the main screen never came")
    return pid, fd, modes


for name in ENDING + IGNORED:
    sig = getattr(signal, "SIG" + name, None)
    if sig is None:
        continue
    pid, fd, modes = start()
    time.sleep(0.1)
    os.kill(pid, sig)
    if name in IGNORED:
        rest = read_for(fd, 0.3)
        if os.waitpid(pid, os.WNOHANG)[0] != 0:
            failures.append("SIG%s ended the program" % name)
            continue
        os.write(fd, b"\x1b")
    rest = read_for(fd, 10)
    _, status = os.waitpid(pid, 0)
    if name in IGNORED:
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            failures.append("SIG%s: Esc afterwards did not end it normally (%d)" % (name, status))
    elif not os.WIFSIGNALED(status) or os.WTERMSIG(status) != sig:
        failures.append("SIG%s: did not end by the signal (status %d)" % (name, status))
    if LEAVE_ALT not in rest:
        failures.append("SIG%s: the terminal was not given back: %r" % (name, rest[-80:]))
    try:
        now = termios.tcgetattr(fd)
        if now[3] & (termios.ICANON | termios.ECHO) != modes[3] & (termios.ICANON | termios.ECHO):
            failures.append("SIG%s: the terminal modes stayed raw" % name)
    except termios.error:
        pass                            # the terminal went with the child
    os.close(fd)

print("signals: %d tried, %d problems" % (len(ENDING + IGNORED), len(failures)))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
