#!/usr/bin/env python3
"""Memory figures of LOMSAP.COM on FreeDOS in qemu, with the harness of
tests/freedos (printed; not a test):

  kept      what LOMSAP.COM keeps while a command runs (kernel 2040, FreeCOM
            0.82pl3): the largest free block before it starts, less the
            block a command interpreter gets while it runs (MEMSPY.COM
            stands in for COMSPEC, notes that block and runs the real
            interpreter)
  least     on each of the three set-ups (FreeCOM, SvarCOM, the 2042 kernel
            with FreeCOM 0.84), the least free memory (the largest free block
            before LOMSAP.COM starts, as MEMFREE.COM sees it) with which an
            install completes, in steps of 1 KiB down from 48 KiB (a resident
            LEAVE.COM leaves that much): the screen install of
            tests/dos/cases/fresh and LOMSAP /KUR of the demo, each drive C
            byte for byte the Linux build's, errorlevel 0, /KUR's step lines
            those of --install (goal: both complete with 48 KiB)

Usage: bench/freedos_memory.py [BUILD_DIR] [--images DIR] [--setups NAME ...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "freedos"))
import fdtest  # noqa: E402  (disks, qemu, the host side)
dostest = fdtest.dostest


def free_of(text):
    m = re.findall(r"free (\d+) bytes", text or "")
    return [int(x) for x in m]


SETUPS = {"freecom": ("freedos.img", "freecom"), "svarcom": ("svarcom.img", "svarcom"),
          "fd2042": ("fd2042.img", "freecom")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--images", default=os.path.join(ROOT, "..", "shared", "freedos"))
    ap.add_argument("--setups", nargs="*", default=list(SETUPS))
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="lomsap-fdmem-")
    try:
        runs = []
        for name in a.setups:
            img, interp = SETUPS[name]
            args = argparse.Namespace(image=os.path.abspath(os.path.join(a.images, img)),
                                      com=os.path.join(build, "LOMSAP.COM"),
                                      dump_com=os.path.join(build, "LOMSAPT.COM"),
                                      host=os.path.join(build, "lomsap"), interp=interp)
            why = fdtest.usable(args)
            if why:
                sys.exit("cannot run: " + why)
            args.tools = fdtest.assemble_tools(os.path.join(work, name))
            runs.append((name, args))
        for name, g in runs:
            if name == "freecom":
                kept(g, os.path.join(work, "kept"))
        # One set-up after the other: boots side by side under load missed
        # their time limits.
        for name, g in runs:
            print(least(g, os.path.join(work, name)), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def kept(args, work):
    os.makedirs(work, exist_ok=True)
    case = fdtest.case_dir("fresh")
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


def least(args, work):
    """The line of one set-up: the least free memory with which both
    installs complete."""
    os.makedirs(work, exist_ok=True)
    screen_case, kur_case = fdtest.case_dir("fresh"), fdtest.case_dir("demo")
    hc, hs = dostest.prepare(screen_case, work, "host")
    dostest.run_host(args.host, hc, hs, b"\r\x1b")
    kc, ks = dostest.prepare(kur_case, work, "host-kur")
    p = subprocess.run([args.host, "--drive-c", kc] + dostest.HOST_KUR, cwd=ks,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    host_steps = fdtest.step_names(p.stdout.decode("latin-1").replace("\r\n", "\n"))
    lines = []

    def completes(kb):
        c, s = dostest.prepare(screen_case, work, "fx")
        r = fdtest.boot(args, os.path.join(work, "scr"),
                        fdtest.Setup(c, s, b"\r\x1b", leave_kb=kb), timeout=60)
        free = free_of(r["mem"])
        screen_ok = not r["hang"] and r["rc"] == "0" and not dostest.compare_trees(r["c_out"], hc)
        if not free:
            # The interpreter that runs the batch did not run it at all.
            lines.append("         %s, %2d KiB left: the batch did not run (%s)" % (
                args.interp, kb, "hung" if r["hang"] else "exit code %s" % r["rc"]))
            return False, None
        c, s = dostest.prepare(kur_case, work, "fk")
        r = fdtest.boot(args, os.path.join(work, "kur"),
                        fdtest.Setup(c, s, command="LOMSAP %s >A:\\OUT.TXT" % " ".join(dostest.KUR),
                                     leave_kb=kb), timeout=60)
        out = (fdtest.mtype(r["boot"], "::OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
        kur_ok = (not r["hang"] and r["rc"] == "0" and not dostest.compare_trees(r["c_out"], kc)
                  and fdtest.step_names(out) == host_steps)
        itself = fdtest.NOTICE in out
        lines.append("         %s, %2d KiB left: %s bytes free; screen install %s, /KUR %s%s" % (
            args.interp if "fd2042" not in args.image else "fd2042", kb,
            free[0] if free else "?", "complete" if screen_ok else "INCOMPLETE",
            "complete" if kur_ok else "INCOMPLETE",
            " (the program copied the files itself)" if itself else ""))
        return (screen_ok and kur_ok), (free[0] if free else None)

    def down(kb, free, floor):
        """From kb, which completes with free bytes, down in steps of 1 KiB
        while above floor: the least that completes, its free bytes, and
        the free bytes of the first step that does not (None: none failed)."""
        while kb > floor:
            ok2, free2 = completes(kb - 1)
            if not ok2:
                return kb, free, free2
            kb, free = kb - 1, free2
        return kb, free, None

    name = os.path.basename(args.image)
    kb, last = 48, None
    ok, free = completes(kb)
    if not ok:
        # Up from 48 KiB: where the interpreter that runs the batch cannot
        # run it with so little (no MEMFREE line), that is its own need.
        # Up in steps of 8 KiB to one that completes, then down in steps
        # of 1 KiB to the least (each boot that does not run waits out its
        # time limit).
        shell = free is not None
        while not ok and kb < 160:
            kb += 8
            ok, free = completes(kb)
        kb, free, last = down(kb, free, 48)
        return "\n".join(lines + ["least    %s (%s): free memory with which an install completes: "
                                   "%s bytes (%.1f KiB, %d KiB left); with %s it does not "
                                   "(goal: 48 KiB)%s" % (
                                       name, args.interp, free, (free or 0) / 1024, kb,
                                       "%s bytes" % last if last else "%d KiB left" % (kb - 1),
                                       "" if shell else "; with 48 KiB the interpreter that runs "
                                       "the batch does not run it at all")])
    kb, free, last = down(kb, free, 1)
    return "\n".join(lines + ["least    %s (%s): free memory with which an install completes: "
                               "%s bytes (%.1f KiB, %d KiB left); with %s bytes it does not "
                               "(goal: 48 KiB)" % (name, args.interp, free, (free or 0) / 1024, kb, last)])


if __name__ == "__main__":
    sys.exit(main())
