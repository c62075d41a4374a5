#!/usr/bin/env python3
"""Time figures of LOMSAP.COM on FreeDOS (kernel 2040, FreeCOM 0.82pl3) in
qemu, with the harness of tests/freedos (printed; not a test):

  an install of 20 files of 32 KiB, `LOMSAP /KUR` and the screen run (Enter
  on KUR, then Esc, keys from a file; less a start and Esc), against the
  batch a person would write for the same job: md, one copy per file, the
  four files written straight over the old ones (<= 1.2 x), and the screen
  run against `/KUR` (<= 1.2 x); the same for LOMSAPK.COM, the variant that
  makes every copy itself. The command interpreter lies on drive C
  (COMSPEC=C:\\COMMAND.COM), as on a PC that boots from its disk; the setup
  floppy holds the program and two client templates of the same names and
  sizes, other bytes, installed in turn, so that each install replaces every
  file (FreeCOM's COPY keeps the source's time, and over the same bytes the
  install copies nothing). Each boot runs one session of INSTALLS installs;
  a run boots each session once, paired and interleaved (the order turning
  from run to run), and a figure is the median of the runs' ratios, each
  session less the empty one's (the boot and the directory changes).

  Where the time goes: the same batch with md and each copy through its own
  command interpreter (%COMSPEC% /C, 21 of them, as LOMSAP.COM runs them;
  the three files it writes itself stay direct), and 21 times
  `%COMSPEC% /C rem`: what loading FreeCOM costs by itself. With --where,
  also `%COMSPEC% /C rem` with the interpreter on the boot floppy
  (COMSPEC=A:\\COMMAND.COM) and in C:\\FDOS\\BIN, where a FreeDOS
  hard-disk install keeps it, and a one-byte .COM and one of 60,000 bytes
  on drive C run 21 times (what a program load costs DOS).

Usage: bench/freedos_time.py [BUILD_DIR] [--image FREEDOS_FLOPPY] [--boots N] [--installs N] [--where]
  (a quick look: --boots 1 --installs 4, about two minutes)
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "freedos"))
import fdtest  # noqa: E402  (disks, qemu, the host side)
dostest = fdtest.dostest

NAMES = ["FILE%02d.DAT" % i for i in range(1, 20)] + ["SYSTEM.INI"]


def write_batch(path, lines):
    with open(path, "w") as f:
        f.write("\r\n".join(lines) + "\r\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--image", default=os.path.join(ROOT, "..", "shared", "freedos",
                                                    "freedos.img"))
    ap.add_argument("--boots", "--runs", dest="runs", type=int, default=5,
                    help="boots of each session, paired and interleaved")
    ap.add_argument("--installs", type=int, default=20, help="installs a session (a boot)")
    ap.add_argument("--where", action="store_true",
                    help="also the interpreter on A: and in C:\\FDOS\\BIN, and bare program loads")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    args = argparse.Namespace(image=os.path.abspath(a.image),
                              com=os.path.join(build, "LOMSAP.COM"),
                              dump_com=os.path.join(build, "LOMSAPT.COM"),
                              host=os.path.join(build, "lomsap"), interp="freecom")
    why = fdtest.usable(args)
    if why:
        sys.exit("cannot run: " + why)
    subprocess.run(["cmake", "--build", os.path.join(build, "dos"), "--target", "lomsap_com_kendi"],
                   check=True, stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="lomsap-fdtime-")
    try:
        return figures(args, build, work, a.runs, a.installs, a.where)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def figures(args, build, work, runs, installs, where=False):
    args.tools = fdtest.assemble_tools(work)
    rnd = random.Random(20)
    start = os.path.join(work, "start")
    ini = open(os.path.join(ROOT, "tests/dos/start/net/SYSTEM.INI"), "rb").read()
    for t in ("X", "Y"):
        os.makedirs(os.path.join(start, t, "NET"))
        for n in NAMES:
            data = ini if n == "SYSTEM.INI" else bytes(rnd.randrange(256) for _ in range(32768))
            open(os.path.join(start, t, "NET", n), "wb").write(data)
    shutil.copy(os.path.join(build, "LOMSAPK.COM"), start)
    open(os.path.join(start, "QUIT.IN"), "wb").write(b"\x1b")
    batch = ["@echo off", "md c:\\net"] + ["copy /y net\\%s c:\\net" % n for n in NAMES[:-1]]
    straight = ["copy /y net\\system.ini c:\\net\\system.ini"] + [
        "echo rem c:\\%s> c:\\%s" % (f, f) for f in ("config.sys", "autoexec.bat", "tcp.bat")]
    write_batch(os.path.join(start, "STRAIGHT.BAT"), batch + straight)
    # md and each copy through its own interpreter, as LOMSAP.COM runs them;
    # the three files it writes itself written as the batch writes them.
    children = batch[1:] + straight[:1]
    write_batch(os.path.join(start, "CHILD.BAT"),
                batch[:1] + ["%COMSPEC% /C " + c for c in children] + straight[1:])
    # As many interpreters doing nothing.
    write_batch(os.path.join(start, "REMS.BAT"), ["@echo off"] + ["%COMSPEC% /C rem"] * len(children))
    # The interpreter on drive C, as COMSPEC names it; for --where also in
    # C:\FDOS\BIN, and two programs that do nothing: one byte and 60,000.
    c_dir, _ = dostest.prepare(fdtest.case_dir("demo"), work, "demo")
    comspec = os.path.join(c_dir, "COMMAND.COM")
    dostest.mtools("mcopy", "-i", args.image, "::COMMAND.COM", comspec)
    interp_bytes = os.path.getsize(comspec)
    if where:
        os.makedirs(os.path.join(c_dir, "FDOS", "BIN"))
        shutil.copy(comspec, os.path.join(c_dir, "FDOS", "BIN", "COMMAND.COM"))
        open(os.path.join(c_dir, "NOP.COM"), "wb").write(b"\xc3")
        open(os.path.join(c_dir, "BIG.COM"), "wb").write(b"\xc3" + bytes(59999))
        write_batch(os.path.join(start, "NOPS.BAT"), ["@echo off"] + ["C:\\NOP.COM"] * len(children))
        write_batch(os.path.join(start, "BIGS.BAT"), ["@echo off"] + ["C:\\BIG.COM"] * len(children))

    sessions = [("empty", "rem"), ("kur", "B:\\LOMSAP.COM /KUR"),
                ("quit", "B:\\LOMSAP.COM < B:\\QUIT.IN"), ("screen", "B:\\LOMSAP.COM < B:\\KEYS.IN"),
                ("batch", "call B:\\STRAIGHT.BAT"), ("kendi", "B:\\LOMSAPK.COM /KUR"),
                ("kendiscreen", "B:\\LOMSAPK.COM < B:\\KEYS.IN"),
                ("child", "call B:\\CHILD.BAT"), ("rem", "call B:\\REMS.BAT")]
    comspecs = {}
    if where:
        sessions += [("remA", "call B:\\REMS.BAT"), ("remFD", "call B:\\REMS.BAT"),
                     ("nop", "call B:\\NOPS.BAT"), ("big", "call B:\\BIGS.BAT")]
        comspecs = {"remA": "A:\\COMMAND.COM", "remFD": "C:\\FDOS\\BIN\\COMMAND.COM"}

    def timed(name, command):
        s = os.path.join(work, "s-" + name)
        shutil.rmtree(s, ignore_errors=True)
        shutil.copytree(start, s)
        lines = ["@echo off"]
        for i in range(installs):
            lines += ["cd \\" + ("X" if i % 2 == 0 else "Y"), command]
        write_batch(os.path.join(s, "RUNS.BAT"), lines + ["cd \\"])
        res = fdtest.boot(args, os.path.join(work, "boot-" + name),
                          fdtest.Setup(c_dir, s, b"\r\x1b", command="call B:\\RUNS.BAT",
                                       pre="set COMSPEC=" + comspecs.get(name, "C:\\COMMAND.COM")),
                          timeout=900)
        if res["hang"] or res["rc"] != "0":
            sys.exit("FreeDOS session %s did not end (%s)" % (name, res.get("hang_screen")))
        return res["elapsed"]

    t = {name: [] for name, _ in sessions}
    r = {k: [] for k in ("kur", "screen", "kendi", "kendiscreen", "child", "kurchild", "rem")}
    for run in range(runs):
        for name, command in (sessions if run % 2 == 0 else sessions[::-1]):
            t[name].append(timed(name, command))
        d = {name: max(v[-1] - t["empty"][-1], 1e-6) for name, v in t.items()}
        d["screen"] = max(t["screen"][-1] - t["quit"][-1], 1e-6)
        d["kendiscreen"] = max(t["kendiscreen"][-1] - t["quit"][-1], 1e-6)
        r["kur"].append(d["kur"] / d["batch"])
        r["screen"].append(d["screen"] / d["kur"])
        r["kendi"].append(d["kendi"] / d["batch"])
        r["kendiscreen"].append(d["kendiscreen"] / d["kendi"])
        r["child"].append(d["child"] / d["batch"])
        r["kurchild"].append(d["kur"] / d["child"])
        r["rem"].append(d["rem"] / d["batch"])
    m = {name: statistics.median(v) for name, v in t.items()}
    med = {k: statistics.median(v) for k, v in r.items()}
    ms = {name: (m[name] - m["empty"]) / installs * 1000 for name in m}
    ms["screen"] = (m["screen"] - m["quit"]) / installs * 1000
    ms["kendiscreen"] = (m["kendiscreen"] - m["quit"]) / installs * 1000
    print("time     FreeDOS sessions of %d installs each, median of %d boots: empty %.1f s, "
          "LOMSAP /KUR %.1f s, start and Esc %.1f s, screen install %.1f s, the batch %.1f s, "
          "LOMSAPK /KUR %.1f s, LOMSAPK screen %.1f s"
          % (installs, runs, m["empty"], m["kur"], m["quit"], m["screen"], m["batch"],
             m["kendi"], m["kendiscreen"]))
    print("time     FreeDOS: LOMSAP /KUR of 20 files %.0f ms, the batch a person would write "
          "(md, a copy per file, the four files straight over the old ones) %.0f ms: median of "
          "the paired ratios %.2f x (goal <= 1.2 x)" % (ms["kur"], ms["batch"], med["kur"]))
    print("time     FreeDOS: screen install of 20 files %.0f ms, LOMSAP /KUR %.0f ms: median of "
          "the paired ratios %.2f x (goal <= 1.2 x)" % (ms["screen"], ms["kur"], med["screen"]))
    print("time     FreeDOS: LOMSAPK.COM (every copy made by the program) /KUR of 20 files %.0f ms, "
          "the batch %.0f ms: median of the paired ratios %.2f x; its screen install %.0f ms: "
          "%.2f x its /KUR" % (ms["kendi"], ms["batch"], med["kendi"], ms["kendiscreen"],
                                med["kendiscreen"]))
    n = len(children)
    print("time     FreeDOS: the batch with md and each copy through its own %%COMSPEC%% /C (%d "
          "interpreters, as LOMSAP.COM runs them) %.0f ms: median of the paired ratios %.2f x the "
          "batch; LOMSAP /KUR %.2f x it" % (n, ms["child"], med["child"], med["kurchild"]))
    print("time     FreeDOS: one `%%COMSPEC%% /C rem` (FreeCOM, C:\\COMMAND.COM of %d bytes, no XMS) "
          "%.0f ms; %d of them %.0f ms: median of the paired ratios %.2f x the batch a person "
          "would write (goal for /KUR: <= 1.2 x)" % (interp_bytes, ms["rem"] / n, n, ms["rem"],
                                                     med["rem"]))
    if where:
        print("time     FreeDOS: one `%%COMSPEC%% /C rem` with COMSPEC=C:\\COMMAND.COM %.0f ms, "
              "C:\\FDOS\\BIN\\COMMAND.COM %.0f ms, A:\\COMMAND.COM (the boot floppy) %.0f ms; "
              "a program of 1 byte on C: %.0f ms, of 60,000 bytes %.0f ms (medians of %d boots)"
              % tuple([ms[k] / n for k in ("rem", "remFD", "remA", "nop", "big")] + [runs]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
