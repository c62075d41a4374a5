#!/usr/bin/env python3
"""Idle CPU of lomsap at the main screen: runs it in tmux at 80x25, waits
for the main screen, then measures the processor time it takes over 10 s
with no key pressed (goal: at most 0.5 % of one core).

usage: bench/idle_cpu.py [build/lomsap] [seconds]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxrun import Lomsap  # noqa: E402

program = sys.argv[1] if len(sys.argv) > 1 else "build/lomsap"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
hz = os.sysconf("SC_CLK_TCK")


def sample(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])          # utime + stime
    with open("/proc/%d/schedstat" % pid) as f:
        ns = int(f.read().split()[0])                  # time on a processor
    switches = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return ticks, ns, switches, time.monotonic()


run = Lomsap(program)
try:
    run.start()
    time.sleep(1.0)
    t0, n0, s0, w0 = sample(run.pid)
    time.sleep(seconds)
    t1, n1, s1, w1 = sample(run.pid)
finally:
    run.stop()
wall = w1 - w0
print("idle at the main screen for %.1f s" % wall)
print("  utime+stime: %d ticks = %.3f %% of a core" % (t1 - t0, 100.0 * (t1 - t0) / hz / wall))
print("  schedstat:   %.1f ms = %.3f %% of a core (goal <= 0.5 %%)" % ((n1 - n0) / 1e6, 100.0 * (n1 - n0) / 1e9 / wall))
print("  wake-ups:    %d = %.2f a second (goal 0)" % (s1 - s0, (s1 - s0) / wall))
