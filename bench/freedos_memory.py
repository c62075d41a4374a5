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
  shell     on the SvarCOM set-up, the least free memory (LEAVE.COM as
            above, 1 KiB steps) with which SvarCOM runs anything at all: the
            batch a person would write for the demo's install (md, a copy
            per file, the four files straight over the old ones) and a
            program of one byte. SvarCOM keeps only a small resident part
            while a program runs and loads its transient part again, from
            COMSPEC, each time one ends: after LEAVE.COM too, so that with
            less than that part needs SvarCOM stops (MEMERR, again and
            again) before any next command, as on any PC with that little.
  under     the same as least, but LOMSAP.COM started by UNDER.COM
            (bench/dos_under.S), a program that keeps all the free memory
            but the amount left and runs it as its child, as a menu or a
            program's shell-out does; when it ends, the memory is free
            again. The only way an install under SvarCOM can start with
            less than SvarCOM itself needs; the same on all three set-ups.

Usage: bench/freedos_memory.py [BUILD_DIR] [--images DIR] [--setups NAME ...] [--no-under]
"""
import argparse
import os
import re
import shutil
import struct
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
    ap.add_argument("--no-under", action="store_true", help="leave out the UNDER.COM lines")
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
            args.under = assemble_under(args.tools)
            runs.append((name, args))
        for name, g in runs:
            if name == "freecom":
                kept(g, os.path.join(work, "kept"))
        # One set-up after the other: boots side by side under load missed
        # their time limits.
        for name, g in runs:
            print(least(g, os.path.join(work, name)), flush=True)
            if name == "svarcom":
                print(shell(g, os.path.join(work, name + "-shell")), flush=True)
        if not a.no_under:
            for name, g in runs:
                print(least(g, os.path.join(work, name + "-under"), under=True), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def assemble_under(tools):
    """UNDER.COM from bench/dos_under.S; the word at offset 2 is patched per run."""
    obj = os.path.join(tools, "under.o")
    out = os.path.join(tools, "UNDER.COM")
    dostest.mtools("as", "--32", "-o", obj, os.path.join(ROOT, "bench", "dos_under.S"))
    dostest.mtools("ld", "-m", "elf_i386", "-Ttext", "0x100", "--oformat", "binary", "-o", out, obj)
    return open(out, "rb").read()


def put_under(args, start, kb):
    com = bytearray(args.under)
    com[2:4] = struct.pack("<H", kb * 64)
    with open(os.path.join(start, "UNDER.COM"), "wb") as f:
        f.write(bytes(com))


def shell(args, work):
    """The line of the SvarCOM set-up: the least free memory with which
    SvarCOM runs the batch a person would write, and a program of one byte."""
    os.makedirs(work, exist_ok=True)
    c_dir, start = dostest.prepare(fdtest.case_dir("demo"), work, "fixture")
    with open(os.path.join(start, "NOP.COM"), "wb") as f:
        f.write(b"\xc3")
    names = sorted(os.listdir(os.path.join(start, "net")))
    # SvarCOM's COPY has no /Y and overwrites without asking.
    lines = ["@echo off", "md c:\\net"] + ["copy net\\%s c:\\net" % n for n in names
                                         if n.upper() != "SYSTEM.INI"]
    lines += ["copy net\\system.ini c:\\net\\system.ini"] + [
        "echo rem c:\\%s> c:\\%s" % (f, f) for f in ("config.sys", "autoexec.bat", "tcp.bat")]
    with open(os.path.join(start, "BY.BAT"), "w") as f:
        f.write("\r\n".join(lines + ["echo done>A:\\DONE.TXT"]) + "\r\n")
    out = []

    def runs(what, kb):
        cmd = "B:\\NOP.COM" if what == "nop" else "call B:\\BY.BAT"
        r = fdtest.boot(args, os.path.join(work, what), fdtest.Setup(c_dir, start, command=cmd,
                                                                   leave_kb=kb), timeout=40)
        ok = not r["hang"] and r["rc"] == "0" and (
            what == "nop" or fdtest.mtype(r["boot"], "::DONE.TXT") is not None)
        free = free_of(r["mem"])
        scr = r.get("hang_screen") or ""
        out.append("         %s, %2d KiB left: %s; %s %s%s" % (
            args.interp, kb, "%d bytes free" % free[0] if free else "MEMFREE did not run",
            "the batch" if what == "batch" else "a program of one byte",
            "ran" if ok else "did not run",
            " (MEMERR on the screen)" if "MEMERR" in scr else ""))
        return ok, (free[0] if free else None)

    least = {}
    for what in ("batch", "nop"):
        kb, last = 53, None
        while kb > 40:
            ok, free = runs(what, kb)
            if not ok:
                break
            last = (kb, free)
            kb -= 1
        least[what] = (last, kb)
    if min(k for _, k in least.values()) > 48:
        runs("nop", 48)
    if least["batch"][0] is None or least["nop"][0] is None:
        return "\n".join(out + ["shell    svarcom.img (svarcom): not even with 53 KiB left"])
    (bk, bf), bno = least["batch"]
    (nk, nf), nno = least["nop"]
    return "\n".join(out + ["shell    svarcom.img (svarcom): the least free memory with which SvarCOM "
                            "runs anything: the batch a person would write %s bytes (%d KiB left), a "
                            "program of one byte %s bytes (%d KiB left); with %d and %d KiB left "
                            "neither (MEMERR: SvarCOM cannot load its transient part again; goal of "
                            "the install: 48 KiB)" % (bf, bk, nf, nk, bno, nno)])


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


def least(args, work, under=False):
    """The line of one set-up: the least free memory with which both
    installs complete; under: LOMSAP.COM started by UNDER.COM."""
    os.makedirs(work, exist_ok=True)
    screen_case, kur_case = fdtest.case_dir("fresh"), fdtest.case_dir("demo")
    hc, hs = dostest.prepare(screen_case, work, "host")
    dostest.run_host(args.host, hc, hs, b"\r\x1b")
    kc, ks = dostest.prepare(kur_case, work, "host-kur")
    p = subprocess.run([args.host, "--drive-c", kc] + dostest.HOST_KUR, cwd=ks,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    host_steps = fdtest.step_names(p.stdout.decode("latin-1").replace("\r\n", "\n"))
    lines = []

    # UNDER.COM runs a program by its full name, its extension given.
    def setup(c, s, kb, command="LOMSAP.COM < KEYS.IN", keys=b""):
        if not under:
            return fdtest.Setup(c, s, keys, command=command, leave_kb=kb)
        put_under(args, s, kb)
        return fdtest.Setup(c, s, keys, command="B:\\UNDER.COM B:\\" + command,
                            pre="B:\\UNDER.COM A:\\MEMFREE.COM >A:\\MEMU.TXT")

    def free_before(r):
        if not under:
            return free_of(r["mem"])
        return free_of((fdtest.mtype(r["boot"], "::MEMU.TXT") or b"").decode())

    def why(r, want):
        """What went wrong in a run, for its line."""
        if r["hang"]:
            return " (hung)"
        if r["rc"] != "0":
            return " (errorlevel %s)" % r["rc"]
        return " (drive C differs)" if dostest.compare_trees(r["c_out"], want) else ""

    def completes(kb):
        c, s = dostest.prepare(screen_case, work, "fx")
        r = fdtest.boot(args, os.path.join(work, "scr"), setup(c, s, kb, keys=b"\r\x1b"), timeout=60)
        free = free_before(r)
        screen_ok = not r["hang"] and r["rc"] == "0" and not dostest.compare_trees(r["c_out"], hc)
        screen_why = why(r, hc)
        if not free:
            # The interpreter that runs the batch did not run it at all.
            lines.append("         %s, %2d KiB left: the batch did not run (%s)" % (
                args.interp, kb, "hung" if r["hang"] else "exit code %s" % r["rc"]))
            return False, None
        c, s = dostest.prepare(kur_case, work, "fk")
        r = fdtest.boot(args, os.path.join(work, "kur"),
                        setup(c, s, kb, command="LOMSAP.COM %s >A:\\OUT.TXT" % " ".join(dostest.KUR)),
                        timeout=60)
        out = (fdtest.mtype(r["boot"], "::OUT.TXT") or b"").decode("latin-1").replace("\r\n", "\n")
        kur_ok = (not r["hang"] and r["rc"] == "0" and not dostest.compare_trees(r["c_out"], kc)
                  and fdtest.step_names(out) == host_steps)
        kur_why = why(r, kc) or ("" if kur_ok else " (other step lines)")
        itself = fdtest.NOTICE in out
        lines.append("         %s%s, %2d KiB left: %s bytes free; screen install %s, /KUR %s%s" % (
            args.interp if "fd2042" not in args.image else "fd2042", " under UNDER.COM" if under else "", kb,
            free[0] if free else "?", "complete" if screen_ok else "INCOMPLETE" + screen_why,
            "complete" if kur_ok else "INCOMPLETE" + kur_why,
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
    tag = "under   " if under else "least   "
    what = "an install started by UNDER.COM" if under else "an install"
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
        return "\n".join(lines + [tag + " %s (%s): free memory with which %s completes: "
                                   "%s bytes (%.1f KiB, %d KiB left); with %s it does not "
                                   "(goal: 48 KiB)%s" % (
                                       name, args.interp, what, free, (free or 0) / 1024, kb,
                                       "%s bytes" % last if last else "%d KiB left" % (kb - 1),
                                       "" if shell else "; with 48 KiB the interpreter that runs "
                                       "the batch does not run it at all")])
    kb, free, last = down(kb, free, 1)
    return "\n".join(lines + [tag + " %s (%s): free memory with which %s completes: "
                               "%s bytes (%.1f KiB, %d KiB left); with %s bytes it does not "
                               "(goal: 48 KiB)" % (name, args.interp, what, free, (free or 0) / 1024, kb, last)])


if __name__ == "__main__":
    sys.exit(main())
