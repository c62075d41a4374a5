#!/usr/bin/env python3
"""Figures of the DOS program (printed; goals in brackets):

  size      bytes of LOMSAP.COM, packed               (<= 16 KiB; the build fails past 22 KiB)
  memory    what LOMSAP.COM keeps while a command runs (<= 25,520 bytes): its
            block after int 21h 4Ah, from the link map, and as DOS's memory
            control blocks show it in DOSBox while a stand-in command
            interpreter runs
  least     the least free memory with which LOMSAP /KUR of the demo
            completes in DOSBox (drive C that of the Linux build's
            --install, errorlevel 0, the same step lines), in steps of 1 KiB
            down from 48 KiB that a resident LEAVE.COM leaves (goal: it
            completes with 48 KiB)
  time      an install of 20 files in DOSBox at cycles fixed 3000 (a slow PC)
            and fixed 2000000 (a fast one): `LOMSAP /KUR` against the batch
            a person would write for the same job (md, one copy per file,
            the four files written straight over the old ones)
            (<= 1.2 x at 2000000), and the screen run (Enter on KUR, then
            Esc, keys from a file; less a start and Esc) against `/KUR`
            (<= 1.2 x); the same for LOMSAPK.COM, the variant that makes
            every copy itself (built here when missing); and, for where the
            time goes, `/KUR` against the batch that writes the four files
            as the install writes them, the batch with each command through
            its own interpreter, and the batch of md and copies alone

Usage: bench/dos_figures.py [BUILD_DIR] [--runs N] [--cycles N ...]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
import dostest  # noqa: E402  (DOSBox configuration and runner)

FLAGS = ["-m16", "-march=i386", "-Os", "-ffreestanding", "-fno-exceptions", "-fno-rtti",
         "-fno-pic", "-fno-stack-protector", "-fno-asynchronous-unwind-tables",
         "-fno-threadsafe-statics", "-nostdlib", "-nostdinc++", "-fcf-protection=none",
         "-mpreferred-stack-boundary=2", "-ffunction-sections", "-fdata-sections",
         "-I", ROOT]


def build_probe(work):
    objs = []
    for src in ["bench/dos_memprobe.cpp", "platform/dos/crt0.cpp", "platform/dos/mem.cpp"]:
        obj = os.path.join(work, os.path.basename(src) + ".o")
        subprocess.run(["g++"] + FLAGS + ["-c", os.path.join(ROOT, src), "-o", obj], check=True)
        objs.append(obj)
    out = os.path.join(work, "MEMPROBE.COM")
    subprocess.run(["ld", "-m", "elf_i386", "-T", os.path.join(ROOT, "platform/dos/lomsap.ld"),
                    "--gc-sections", "--no-warn-rwx-segments", "-o", out + ".elf"] + objs,
                   check=True)
    subprocess.run(["objcopy", "-O", "binary", out + ".elf", out], check=True)
    return out


def map_symbol(map_file, name):
    for line in open(map_file):
        parts = line.split()
        if len(parts) >= 2 and parts[1] == name and parts[0].startswith("0x"):
            return int(parts[0], 16)
    return None


def write_batch(path, lines):
    with open(path, "w") as f:
        f.write("\r\n".join(lines) + "\r\n")


def session(work, c_dir, start, command, want_rc=None):
    t = time.monotonic()
    ok, rc = dostest.run_dosbox(work, c_dir, start, command)
    took = time.monotonic() - t
    if not ok or want_rc not in (None, rc):
        sys.exit("DOSBox run failed: %s (%s)" % (rc, command.split("\n")[0]))
    return took


def least(work, com, build):
    sys.path.insert(0, os.path.join(ROOT, "tests", "freedos"))
    import fddisk  # noqa: E402  (the memory tools of the FreeDOS tests)
    import fdtest  # noqa: E402
    tools = fddisk.assemble_tools(os.path.join(work, "least-tools"))
    case = fdtest.case_dir("demo")
    hc, hs = dostest.prepare(case, work, "least-host")
    p = subprocess.run([os.path.join(os.path.abspath(build), "lomsap"), "--drive-c", hc] + dostest.HOST_KUR,
                       cwd=hs, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    host_steps = fdtest.step_names(p.stdout.decode("latin-1").replace("\r\n", "\n"))
    leave = bytearray(open(os.path.join(tools, "LEAVE.COM"), "rb").read())
    kb, done, last_free = 48, None, None
    while kb > 0:
        c, s = dostest.prepare(case, work, "least")
        leave[2:4] = struct.pack("<H", kb * 64)
        open(os.path.join(s, "LEAVE.COM"), "wb").write(bytes(leave))
        shutil.copy(os.path.join(tools, "MEMFREE.COM"), s)
        shutil.copy(com, os.path.join(s, "LOMSAP.COM"))
        ok, rc = dostest.run_dosbox(work, c, s, "LEAVE.COM\nMEMFREE.COM >MEM0.TXT\nLOMSAP.COM %s >OUT.TXT"
                                    % " ".join(dostest.KUR))
        out = open(os.path.join(s, "OUT.TXT"), "rb").read().decode("latin-1").replace("\r\n", "\n") \
            if os.path.exists(os.path.join(s, "OUT.TXT")) else ""
        mem = open(os.path.join(s, "MEM0.TXT")).read() if os.path.exists(os.path.join(s, "MEM0.TXT")) else ""
        free = [int(x) for x in re.findall(r"free (\d+) bytes", mem)]
        complete = (ok and rc == "0" and not dostest.compare_trees(c, hc)
                    and fdtest.step_names(out) == host_steps)
        print("         DOSBox, %2d KiB left: %s bytes free; /KUR %s%s" % (
            kb, free[0] if free else "?", "complete" if complete else "INCOMPLETE",
            " (the program copied the files itself)" if fdtest.NOTICE in out else ""))
        if not complete:
            last_free = free[0] if free else None
            break
        done = (kb, free[0] if free else None)
        kb -= 1
    if done is None:
        print("least    DOSBox: /KUR does not complete with 48 KiB left (goal: it does)")
    else:
        print("least    DOSBox: free memory with which /KUR completes: %s bytes (%d KiB left); "
              "with %s bytes it does not (goal: 48 KiB)" % (done[1], done[0], last_free))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--installs", type=int, default=0,
                    help="installs in one DOSBox session (DOSBox's own start and end "
                         "take a few tens of ms, in steps of about 50 ms, which the many "
                         "installs spread thin); default 300 at 2000000 cycles, 200 at "
                         "20000, 30 below")
    ap.add_argument("--cycles", type=int, nargs="*", default=[3000, 2000000],
                    help="DOSBox's fixed cycles for the time figures")
    args = ap.parse_args()
    com = os.path.join(args.build, "LOMSAP.COM")
    if not os.path.exists(com):
        sys.exit("no %s: build first" % com)

    size = os.path.getsize(com)
    print("size     LOMSAP.COM %d bytes (%.1f KiB; goal <= 16 KiB, the build fails past 22 KiB)"
          % (size, size / 1024))
    paras = map_symbol(com + ".map", "__keep_paras")
    if paras is not None:
        print("memory   block while a command runs (int 21h 4Ah before it): %d bytes (%.1f KiB) with the PSP, from the link map"
              % (paras * 16, paras * 16 / 1024))

    work = tempfile.mkdtemp(prefix="lomsap-bench-")
    try:
        why = dostest.dosbox_usable(work)
        if why:
            print("DOSBox figures skipped: " + why)
            return 0
        # Memory while a command runs: a stand-in interpreter reports it.
        probe = build_probe(work)
        c_dir, start = os.path.join(work, "c"), os.path.join(work, "start")
        shutil.copytree(os.path.join(ROOT, "tests/dos/start"), start)
        os.makedirs(c_dir)
        shutil.copy(com, os.path.join(start, "LOMSAP.COM"))
        shutil.copy(probe, os.path.join(start, "MEMPROBE.COM"))
        with open(os.path.join(start, "KEYS.IN"), "wb") as f:
            f.write(b"\r\x1b")
        session(work, c_dir, start,
                "set COMSPEC=D:\\MEMPROBE.COM\nLOMSAP.COM < KEYS.IN\nset COMSPEC=Z:\\COMMAND.COM")
        report = open(os.path.join(start, "MEMPROBE.TXT")).read().split()
        prog, other = int(report[1]), int(report[3])
        print("memory   kept while a command runs, measured in DOSBox: %d bytes (%.1f KiB): "
              "program block %d, environment %d (goal <= 25520 bytes)"
              % (prog + other, (prog + other) / 1024, prog, other))
        least(work, com, args.build)

        # Time: 20 files, LOMSAP.COM against the batch file of its commands.
        rnd = random.Random(20)
        names = ["FILE%02d.DAT" % i for i in range(1, 20)] + ["SYSTEM.INI"]
        src = os.path.join(work, "src")
        os.makedirs(os.path.join(src, "net"))
        for n in names:
            data = (open(os.path.join(ROOT, "tests/dos/start/net/SYSTEM.INI"), "rb").read()
                    if n == "SYSTEM.INI" else bytes(rnd.randrange(256) for _ in range(32768)))
            open(os.path.join(src, "net", n), "wb").write(data)
        shutil.copy(com, os.path.join(src, "LOMSAP.COM"))
        kendi = os.path.join(args.build, "LOMSAPK.COM")
        subprocess.run(["cmake", "--build", os.path.join(args.build, "dos"), "--target",
                        "lomsap_com_kendi"], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(kendi, os.path.join(src, "LOMSAPK.COM"))
        # KEYS.IN installs and leaves; QUIT.IN only leaves, for the cost of
        # starting, drawing the main screen and ending.
        with open(os.path.join(src, "KEYS.IN"), "wb") as f:
            f.write(b"\r\x1b")
        with open(os.path.join(src, "QUIT.IN"), "wb") as f:
            f.write(b"\x1b")
        # The commands that the install runs through the command interpreter
        # (it renames its own files itself).
        bat = ["@echo off", "md c:\\net"] + ["copy/y net\\%s c:\\net" % n for n in names]
        write_batch(os.path.join(src, "INSTALL.BAT"), bat)
        # The same commands, and after them the four files written as the
        # install writes them: each under its temporary name, that renamed
        # to the .BAK name, the old file removed and the .BAK given its name,
        # with the leftovers removed first. What the install's own disk work
        # costs beside the copies. DOSBox's REN renames on the current drive
        # only.
        files = ["c:"]
        for d, base, ext in [("c:\\net", "system", "ini"), ("c:", "config", "sys"),
                             ("c:", "autoexec", "bat"), ("c:", "tcp", "bat")]:
            tmp, bak, name = ["%s\\%s.%s" % (d, base, e) for e in ("$$$", "bak", ext)]
            write = ("copy d:\\net\\system.ini %s" % tmp if ext == "ini"
                     else "echo rem %s> %s" % (name, tmp))
            files += ["if exist %s del %s" % (tmp, tmp), write,
                      "if exist %s del %s" % (bak, bak), "ren %s %s.bak" % (tmp, base),
                      "if exist %s del %s" % (name, name), "ren %s %s.%s" % (bak, base, ext)]
        write_batch(os.path.join(src, "FILES.BAT"), bat + files + ["d:"])
        # The least any program can do to write them: straight over the old
        # files, with nothing kept for a power cut.
        straight = ["copy/y net\\system.ini c:\\net\\system.ini"] + [
            "echo rem c:\\%s> c:\\%s" % (name, name) for name in ("config.sys", "autoexec.bat", "tcp.bat")]
        write_batch(os.path.join(src, "STRAIGHT.BAT"), bat + straight)
        # The same commands, each through its own command interpreter, as
        # LOMSAP.COM runs them: what starting the interpreter costs.
        write_batch(os.path.join(src, "CHILD.BAT"), bat[:1] + ["%COMSPEC% /C " + c for c in bat[1:]])

        conf = dostest.dosbox_conf

        # Each install copies into an empty C:\NET: DOSBox's COPY stamps a copy
        # with the time of copying, not the source's date, so that over its
        # own earlier copies the install takes each for not copied and copies
        # it again. Every session, the empty one too, empties C:\NET first.
        # The installs of a session stand in a batch file: DOSBox's own
        # start-up commands hold a few hundred lines at most.
        def timed(command):
            c = os.path.join(work, "tc")
            s = os.path.join(work, "ts")
            shutil.rmtree(c, ignore_errors=True)
            shutil.rmtree(s, ignore_errors=True)
            os.makedirs(c)
            shutil.copytree(src, s)
            write_batch(os.path.join(s, "RUNS.BAT"), ["@echo off"] + ["del c:\\net\\*.*", command] * installs)
            # What earlier sessions wrote goes out to the disk first, not
            # while this one is timed.
            os.sync()
            return session(work, c, s, "call RUNS.BAT", want_rc="0")

        for cycles in args.cycles:
            installs = args.installs or (300 if cycles >= 1000000 else 200 if cycles >= 20000 else 30)
            dostest.dosbox_conf = lambda mounts, command, c=cycles: conf(mounts, command).replace(
                "cycles=fixed 2000000", "cycles=fixed %d" % c)
            # Paired: each run times every session once, the order turning
            # from run to run.
            sessions = [("empty", "rem"), ("kur", "LOMSAP.COM /KUR"),
                        ("quit", "LOMSAP.COM < QUIT.IN"), ("screen", "LOMSAP.COM < KEYS.IN"),
                        ("batch", "call INSTALL.BAT"), ("child", "call CHILD.BAT"),
                        ("files", "call FILES.BAT"), ("straight", "call STRAIGHT.BAT"),
                        ("kendi", "LOMSAPK.COM /KUR"), ("kendiscreen", "LOMSAPK.COM < KEYS.IN")]
            t = {name: [] for name, _ in sessions}
            r = {k: [] for k in ("kur", "screen", "kendi", "kendiscreen", "files")}
            for run in range(args.runs):
                for name, command in (sessions if run % 2 == 0 else sessions[::-1]):
                    t[name].append(timed(command))
                d = {name: max(v[-1] - t["empty"][-1], 1e-6) for name, v in t.items()}
                d["screen"] = max(t["screen"][-1] - t["quit"][-1], 1e-6)
                d["kendiscreen"] = max(t["kendiscreen"][-1] - t["quit"][-1], 1e-6)
                r["kur"].append(d["kur"] / d["straight"])
                r["screen"].append(d["screen"] / d["kur"])
                r["kendi"].append(d["kendi"] / d["straight"])
                r["kendiscreen"].append(d["kendiscreen"] / d["kendi"])
                r["files"].append(d["kur"] / d["files"])
            m = {name: statistics.median(v) for name, v in t.items()}
            med = {k: statistics.median(v) for k, v in r.items()}
            n = installs
            ms = {name: (m[name] - m["empty"]) / n * 1000 for name in m}
            ms["screen"] = (m["screen"] - m["quit"]) / n * 1000
            ms["kendiscreen"] = (m["kendiscreen"] - m["quit"]) / n * 1000
            print("time     cycles fixed %d: DOSBox sessions of %d runs each, median of %d: empty %.3f s, "
                  "LOMSAP /KUR %.3f s, LOMSAP.COM start and Esc %.3f s, screen install %.3f s, "
                  "the batch %.3f s" % (cycles, n, args.runs, m["empty"], m["kur"], m["quit"],
                                        m["screen"], m["straight"]))
            print("time     cycles fixed %d: LOMSAP /KUR of 20 files %.1f ms, the batch a person would "
                  "write (md, a copy per file, the four files straight over the old ones) %.1f ms: "
                  "median of the paired ratios %.2f x (goal <= 1.2 x)"
                  % (cycles, ms["kur"], ms["straight"], med["kur"]))
            print("time     cycles fixed %d: screen install of 20 files %.1f ms (Enter to the redrawn "
                  "main screen), LOMSAP /KUR %.1f ms: median of the paired ratios %.2f x (goal <= 1.2 x)"
                  % (cycles, ms["screen"], ms["kur"], med["screen"]))
            print("time     cycles fixed %d: LOMSAPK.COM (every copy made by the program) /KUR of 20 "
                  "files %.1f ms, the batch %.1f ms: median of the paired ratios %.2f x; its screen "
                  "install %.1f ms: %.2f x its /KUR"
                  % (cycles, ms["kendi"], ms["straight"], med["kendi"], ms["kendiscreen"],
                     med["kendiscreen"]))
            print("time     cycles fixed %d: LOMSAP /KUR of 20 files %.1f ms, the batch that also "
                  "writes the four files as the install does (temporary name, .BAK, rename) %.1f ms: "
                  "median of the paired ratios %.2f x" % (cycles, ms["kur"], ms["files"], med["files"]))
            print("time     cycles fixed %d: the batch of md and the copies alone %.1f ms; with each "
                  "command through its own interpreter (%%COMSPEC%% /C) %.1f ms"
                  % (cycles, ms["batch"], ms["child"]))
        dostest.dosbox_conf = conf
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
