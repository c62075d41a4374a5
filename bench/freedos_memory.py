#!/usr/bin/env python3
"""Memory figures of LOMSAP.COM on FreeDOS (kernel 2040, FreeCOM 0.82pl3) in
qemu, with the harness of tests/freedos (printed; not a test):

  kept      what LOMSAP.COM keeps while a command runs: the largest free
            block before it starts, less the block a command interpreter
            gets while it runs (MEMSPY.COM stands in for COMSPEC, notes that
            block and runs the real interpreter)
  least     the least free memory (the largest free block before LOMSAP.COM
            starts, as MEMFREE.COM sees it) with which the install of
            tests/dos/cases/fresh completes: drive C byte for byte the Linux
            build's, errorlevel 0. A resident EAT.COM takes memory away
            first; its size is bisected in KiB.

Usage: bench/freedos_memory.py [BUILD_DIR] [--image FREEDOS_FLOPPY]
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "freedos"))
import fdtest  # noqa: E402  (disks, qemu, the host side)
dostest = fdtest.dostest


def free_of(text):
    m = re.findall(r"free (\d+) bytes", text or "")
    return [int(x) for x in m]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--image", default=os.path.join(ROOT, "..", "shared", "freedos",
                                                    "freedos.img"))
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    args = argparse.Namespace(image=os.path.abspath(a.image),
                              com=os.path.join(build, "LOMSAP.COM"),
                              dump_com=os.path.join(build, "LOMSAPT.COM"),
                              host=os.path.join(build, "lomsap"), interp="freecom")
    why = fdtest.usable(args)
    if why:
        sys.exit("cannot run: " + why)
    work = tempfile.mkdtemp(prefix="lomsap-fdmem-")
    try:
        return figures(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def figures(args, work):
    args.tools = fdtest.assemble_tools(work)
    case = fdtest.case_dir("fresh")

    # What is kept while a command runs.
    c_dir, start = dostest.prepare(case, work, "fixture")
    res = fdtest.boot(args, os.path.join(work, "spy"),
                      fdtest.Setup(c_dir, start, b"\r\x1b", pre="set COMSPEC=A:\\MEMSPY.COM"))
    before = free_of(res["mem"])
    during = free_of((fdtest.mtype(res["boot"], "::MEMLOG.TXT") or b"").decode())
    if res["hang"] or not before or not during:
        sys.exit("the run with MEMSPY.COM gave no figures (exit code %s)" % res["rc"])
    print("kept     while a command runs: %d bytes (%.1f KiB): %d free before LOMSAP.COM, "
          "%d for the command interpreter (%d commands)"
          % (before[0] - min(during), (before[0] - min(during)) / 1024, before[0],
             min(during), len(during)))

    # The least free memory with which the install completes.
    hc, hs = dostest.prepare(case, work, "host")
    dostest.run_host(args.host, hc, hs, b"\r\x1b")
    tried = {}

    def completes(eat_kb):
        c, s = dostest.prepare(case, work, "fx")
        r = fdtest.boot(args, os.path.join(work, "eat"),
                        fdtest.Setup(c, s, b"\r\x1b", eat_kb=eat_kb), timeout=90)
        ok = not r["hang"] and r["rc"] == "0" and not dostest.compare_trees(r["c_out"], hc)
        free = free_of(r["mem"])
        tried[eat_kb] = (free[0] if free else None, ok, r["hang"])
        print("         EAT %3d KiB: %s bytes free, %s" % (
            eat_kb, free[0] if free else "?",
            "hung" if r["hang"] else "install complete" if ok else "install incomplete"))
        return ok

    lo, hi = 256, 480          # completes at lo; not at hi
    if not completes(lo) or completes(hi):
        sys.exit("the install does not complete at %d KiB taken, or still does at %d" % (lo, hi))
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if completes(mid):
            lo = mid
        else:
            hi = mid
    print("least    free memory with which an install completes: %d bytes (%.1f KiB); "
          "with %d bytes (%.1f KiB) it does not"
          % (tried[lo][0], tried[lo][0] / 1024, tried[hi][0], tried[hi][0] / 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
