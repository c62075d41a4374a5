#!/usr/bin/env python3
"""Runs on one drive at once: pairs of lomsap started together on the same
drive C (as from two terminals or a script) install in turn or not at all.
Each run ends normally (0) or says that drive C is in use (4) and changes
nothing; after every pair the drive is what one or two installs leave, and
no file is lost. A run against a drive whose lock another process holds
changes nothing, byte for byte, and ends with 4 at once.

usage: concurrent_runs.py PATH-OF-LOMSAP SOURCE-DIR [PAIRS]
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drivelib  # noqa: E402

LOMSAP = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
PAIRS = int(sys.argv[3]) if len(sys.argv) > 3 else 200
WORK = tempfile.mkdtemp(prefix="lomsap-pairs-")
failures = []


def start(root):
    p = subprocess.Popen([LOMSAP, "--drive-c", os.path.join(root, "c")], cwd=os.path.join(root, "start"),
                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return p


pristine = os.path.join(WORK, "pristine")
drivelib.make_drive(SOURCE, pristine, True)
before = drivelib.tree(os.path.join(pristine, "c"))
ref = os.path.join(WORK, "ref")
shutil.copytree(pristine, ref)
drivelib.run(LOMSAP, ref)
once = drivelib.tree(os.path.join(ref, "c"))
drivelib.run(LOMSAP, ref)
twice = drivelib.tree(os.path.join(ref, "c"))

# A lock held by someone else: nothing may change, the run says why.
held = os.path.join(WORK, "held")
shutil.copytree(pristine, held)
fd = os.open(os.path.join(held, "c"), os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
r = drivelib.run(LOMSAP, held)
if r.returncode != 4:
    failures.append("drive locked elsewhere: status %d, not 4" % r.returncode)
if b"in use" not in r.stderr:
    failures.append("drive locked elsewhere: no word of it: %r" % r.stderr)
if drivelib.tree(os.path.join(held, "c")) != before:
    failures.append("drive locked elsewhere: the drive changed")
os.close(fd)

counts = {0: 0, 4: 0}
work = os.path.join(WORK, "work")
for i in range(PAIRS):
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(pristine, work)
    a, b = start(work), start(work)
    # The keys reach both at the same moment: each then installs at once.
    # (A run that found the drive in use may have ended already.)
    for p in (a, b):
        try:
            p.stdin.write(drivelib.KEYS)
            p.stdin.flush()
        except BrokenPipeError:
            pass
    for p in (a, b):
        try:
            p.stdin.close()
        except BrokenPipeError:
            pass
    codes = []
    for p in (a, b):
        try:
            codes.append(p.wait(timeout=30))
        except subprocess.TimeoutExpired:
            p.kill()
            codes.append("hang")
    for c in codes:
        if c not in (0, 4):
            failures.append("pair %d: a run ended with %s" % (i, c))
        else:
            counts[c] += 1
    if 0 not in codes:
        failures.append("pair %d: neither run installed: %s" % (i, codes))
    now = drivelib.tree(os.path.join(work, "c"))
    if now != once and now != twice:
        failures.extend("pair %d: %s" % (i, p) for p in drivelib.problems([once, twice], now, False))
        if now != once and now != twice and not failures:
            failures.append("pair %d: the drive is neither one nor two installs" % i)
    if len(failures) > 20:
        break

shutil.rmtree(WORK, ignore_errors=True)
print("concurrent runs: %d pairs, %d runs installed, %d found drive C in use, %d problems"
      % (PAIRS, counts[0], counts[4], len(failures)))
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
