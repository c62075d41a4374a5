"""lomsap on a pseudo terminal of 80 x 25 (xterm-256color), for the
benchmarks that time its answers to keys."""
import fcntl
import os
import pty
import select
import struct
import termios
import time

SIZE = struct.pack("HHHH", 25, 80, 0, 0)


def start(program, start_dir):
    """Starts program in start_dir with drive C at ../c; returns its pid and
    the terminal's fd."""
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, SIZE)
        os.chdir(start_dir)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        os.execve(program, [program, "--drive-c", "../c"], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, SIZE)
    return pid, fd


def answer(fd, key, quiet=0.15):
    """Sends key; the time until the last byte of the answer (ms, once
    nothing has come for `quiet` seconds) and the answer's size."""
    os.write(fd, key)
    sent = time.perf_counter()
    last, n = sent, 0
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return (last - sent) * 1000.0, n
        n += len(os.read(fd, 65536))
        last = time.perf_counter()
