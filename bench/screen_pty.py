#!/usr/bin/env python3
"""The screen install on a pseudo-terminal (80x25, xterm-256color), timed as
a user sees it: from Enter on KUR at the main screen to the last byte the
install draws, against `lomsap --drive-c C --install` of the same files
(its whole run, start-up included). The screen run waits for nothing: the
end is the moment the program is back waiting for a key (it sleeps in
ppoll) with nothing more on the terminal. Rounds of paired runs, the order
turning from round to round, each on a fresh drive C, after a sync (the
screen run's just before Enter); the
figure is the median of the rounds' ratios. Beside it, the bytes drawn and
the writes they came in: row 24 is drawn at most once every 10 ms while the
files are copied, so at thousands of files a second it shows the file
copied last at each frame, not each name.
  1. the 20-file client of about 700 KB     goal <= 1.1 x --install
  2. 5000 files of 1 KiB                    goal <= 1.1 x --install

usage: bench/screen_pty.py [build/lomsap] [rounds]     (BENCH_DIR: where)
"""
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyrun  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOMSAP = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "lomsap"))
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 11
WORK = tempfile.mkdtemp(prefix="lomsap-screen-", dir=os.environ.get("BENCH_DIR", "/var/tmp"))
PPOLL = "271"          # x86-64's ppoll: the key wait


def fresh_drive(start):
    c = os.path.join(os.path.dirname(start), "c")
    shutil.rmtree(c, ignore_errors=True)
    os.makedirs(c)
    for n in os.listdir(os.path.join(ROOT, "demo", "c")):
        shutil.copy(os.path.join(ROOT, "demo", "c", n), c)
    os.sync()
    return c


def make_start(name, count, size, prefix):
    """start/net: the demo's files and count files of size random bytes."""
    start = os.path.join(WORK, name, "start")
    net = os.path.join(start, "net")
    shutil.copytree(os.path.join(ROOT, "demo", "net"), net)
    digits = 2 if count <= 100 else 5
    for i in range(count):
        with open(os.path.join(net, "%s%0*d.%s" % (prefix, digits, i, "EXE" if count <= 100 else "DAT")),
                  "wb") as f:
            f.write(os.urandom(size))
    return start


def waiting(pid):
    """Whether the program sleeps in its key wait."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] == PPOLL
    except (OSError, IndexError):
        return True


def drain(fd, quiet):
    got = 0
    while True:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return got
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return got
        if not chunk:
            return got
        got += len(chunk)


def screen_run(start):
    """Enter on KUR to the last byte drawn (ms), the bytes and the reads."""
    c = fresh_drive(start)
    pid, fd = ptyrun.start(LOMSAP, start)
    try:
        drain(fd, 0.3)                       # the main screen, KUR highlighted
        # What others wrote meanwhile goes out first, as before --install:
        # the install's pass over the file system would wait for it.
        os.sync()
        os.write(fd, b"\r")
        sent = time.perf_counter()
        last, n, reads = sent, 0, 0
        while True:
            r, _, _ = select.select([fd], [], [], 0.2)
            if r:
                chunk = os.read(fd, 65536)
                n += len(chunk)
                reads += 1
                last = time.perf_counter()
            elif waiting(pid):
                break
        ms = (last - sent) * 1000.0
        if not os.path.exists(os.path.join(c, "TCP.BAT")):
            raise RuntimeError("the screen install did not write TCP.BAT")
        os.write(fd, b"\x1b")
        drain(fd, 0.3)
    finally:
        os.waitpid(pid, 0)
        os.close(fd)
    return ms, n, reads


def install_run(start):
    c = fresh_drive(start)
    t = time.perf_counter()
    subprocess.run([LOMSAP, "--drive-c", c, "--install"], cwd=start, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - t) * 1000.0


def figure(label, start):
    install, screen, ratios, sizes, writes = [], [], [], [], []
    for i in range(ROUNDS):
        if i % 2 == 0:
            a = install_run(start)
            s, n, w = screen_run(start)
        else:
            s, n, w = screen_run(start)
            a = install_run(start)
        install.append(a)
        screen.append(s)
        ratios.append(s / a)
        sizes.append(n)
        writes.append(w)
    print("%-32s screen, Enter to the last byte %8.2f ms | --install %8.2f ms: %.2f x  (goal <= 1.1 x); "
          "%d bytes drawn in %d reads (median)"
          % (label, statistics.median(screen), statistics.median(install), statistics.median(ratios),
             statistics.median(sizes), statistics.median(writes)))


try:
    print("machine: %d cores, load average %s; %d rounds, median of the paired ratios"
          % (os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3]), ROUNDS))
    figure("the 20-file client (700 KB)", make_start("client", 10, 70000, "FILL"))
    figure("5000 files of 1 KiB", make_start("k5", 5000, 1024, "F"))
finally:
    shutil.rmtree(WORK, ignore_errors=True)
