#!/usr/bin/env python3
"""Runs every benchmark of bench/ once, one after the other, and writes
bench/FIGURES.md from that run: the machine, a table of the figures beside
their goals, and what each script printed.

usage: bench/figures.py [BUILD_DIR]     (builds it first; default build)
       bench/figures.py --again [BUILD_DIR]   FIGURES.md written again from
                                              the outputs the last run kept
                                              in BUILD_DIR/figures.json
"""
import datetime
import json
import os
import platform
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AGAIN = "--again" in sys.argv[1:]
ARGS = [a for a in sys.argv[1:] if a != "--again"]
BUILD = os.path.abspath(ARGS[0] if ARGS else os.path.join(ROOT, "build"))
PROGRAM = os.path.join(BUILD, "lomsap")

# Each benchmark: its name and command line, in the order they run.
BENCHMARKS = [
    ("install.sh", ["bash", "bench/install.sh", BUILD]),
    ("client.sh", ["bash", "bench/client.sh", BUILD]),
    ("screen_pty.py", ["python3", "bench/screen_pty.py", PROGRAM]),
    ("config.sh", ["bash", "bench/config.sh", BUILD]),
    ("editor_scaling.sh", ["bash", "bench/editor_scaling.sh", BUILD]),
    ("dry_run.sh", ["bash", "bench/dry_run.sh", BUILD]),
    ("dry_files.sh", ["bash", "bench/dry_files.sh", BUILD]),
    ("tab_scaling.py", ["python3", "bench/tab_scaling.py", PROGRAM]),
    ("idle_cpu.py", ["python3", "bench/idle_cpu.py", PROGRAM]),
    ("term_bytes.py", ["python3", "bench/term_bytes.py", PROGRAM]),
    ("key_latency.py", ["python3", "bench/key_latency.py", PROGRAM]),
    ("dos_figures.py", ["python3", "bench/dos_figures.py", BUILD]),
    ("freedos_memory.py", ["python3", "bench/freedos_memory.py", BUILD]),
    ("freedos_time.py", ["python3", "bench/freedos_time.py", BUILD]),
    ("image.py", ["python3", "bench/image.py", PROGRAM]),
]

NUM = r"(-?[\d.]+)"


def find(text, pattern):
    """The groups of the first line that matches, or None."""
    m = re.search(pattern, text, re.M)
    return m.groups() if m else None


def met(value, limit):
    return "yes" if float(value) <= limit else "**no**"


def rows(out):
    """The table: (figure, measured, goal, met, script)."""
    r = []

    def add(figure, measured, goal, ok, script):
        r.append((figure, measured, goal, ok, script))

    def missing(figure, goal, script):
        add(figure, "not measured (see the output below)", goal, "", script)

    install = {}
    for g in re.findall(r"^(\d+) files of (1 MB|1 KiB)\s+(--install|screen run)\s+" + NUM +
                        r" ms\s+" + NUM + r" us a file \| cp -r\s+" + NUM + r" ms: " + NUM +
                        r" x \| cp -r \+ sync\s+" + NUM + r" ms: " + NUM + " x", out["install.sh"], re.M):
        install[(int(g[0]), g[2])] = g[3:]
    for files, what, goal in ((200, "200 files of 1 MB", 1.1), (5000, "5000 files of 1 KiB", 1.5)):
        for mode, name in (("--install", "`--install`"), ("screen run", "the screen run")):
            f = install.get((files, mode))
            for base, col in (("`cp -r`", 0), ("`cp -r` + `sync`", 1)):
                figure = "%s of %s against %s" % (name, what, base)
                if not f:
                    missing(figure, "<= %.1f x" % goal, "install.sh")
                    continue
                t, cp_t, ratio = f[0], f[2 + 2 * col], f[3 + 2 * col]
                # The install flushes what it writes: its goal is against the
                # baseline that flushes too; cp -r alone is shown for its cost.
                add(figure, "%s x (%s ms, %s %s ms)" % (ratio, t, base.replace("`", ""), cp_t),
                    "<= %.1f x" % goal if col else "(what the flushes cost)",
                    met(ratio, goal) if col else "", "install.sh")
    counts = sorted(n for n, m in install if m == "--install" and n != 200)
    for mode, name in (("--install", "`--install`"), ("screen run", "the screen run")):
        if counts:
            add("%s of %s files of 1 KiB" % (name, " / ".join(map(str, counts))),
                "%s us a file; %s x `cp -r` + `sync`" % (
                    " / ".join(install[(n, mode)][1] for n in counts),
                    " / ".join(install[(n, mode)][5] for n in counts)),
                "linear from 10 to 10000", "", "install.sh")

    cl = out.get("client.sh", "")
    for what, name in (("the 20-file client", "the 20-file client (about 700 KB)"),
                       ("the demo's 10 files", "the demo's 10 files")):
        f = find(cl, "^" + re.escape(what) + r"\s+\((\d+) files, (\d+) KB\) --install\s+" + NUM +
                 r" ms \| cp -r \+ sync\s+" + NUM + r" ms: " + NUM + r" x \| cp -r\s+" + NUM + r" ms: " + NUM)
        figure = "`--install` of %s against `cp -r` + `sync`" % name
        if not f:
            missing(figure, "<= 1.15 x", "client.sh")
            continue
        add(figure, "%s x (%s ms, cp -r + sync %s ms; cp -r alone %s ms)" % (f[4], f[2], f[3], f[5]),
            "<= 1.15 x", met(f[4], 1.15), "client.sh")
    f = find(cl, r"^a file more, 1000 to 10000 files of 1 KiB: --install " + NUM + r" us \| cp -r \+ sync " +
             NUM + r" us: " + NUM + " x")
    figure = "`--install`: the cost of a file more, from 1000 to 10000 files of 1 KiB, against `cp -r` + `sync`'s"
    if f:
        add(figure, "%s x (%s us a file, cp -r + sync %s us)" % (f[2], f[0], f[1]), "<= 1.1 x",
            met(f[2], 1.1), "client.sh")
    else:
        missing(figure, "<= 1.1 x", "client.sh")
    sp = out.get("screen_pty.py", "")
    for what in ("the 20-file client (700 KB)", "5000 files of 1 KiB"):
        f = find(sp, "^" + re.escape(what) + r"\s+screen, Enter to the last byte\s+" + NUM + r" ms \| --install\s+" +
                 NUM + r" ms: " + NUM + r" x .*?(\d+) bytes drawn in (\d+) reads")
        figure = "the screen install on a pty, Enter on KUR to the last byte drawn, of %s, against `--install`" % what
        if not f:
            missing(figure, "<= 1.1 x", "screen_pty.py")
            continue
        add(figure, "%s x (%s ms, --install %s ms; %s bytes drawn in %s reads)" % (f[2], f[0], f[1], f[3], f[4]),
            "<= 1.1 x", met(f[2], 1.1), "screen_pty.py")

    for kind, goal in (("CONFIG.SYS", 1.2), ("AUTOEXEC.BAT", 1.2), ("NET/SYSTEM.INI", 1.5)):
        f = find(out["config.sh"], r"^--install, 50 MB " + kind + r"\s+" + NUM + r" s \| tr\s+" + NUM +
                 r" s: " + NUM + r" x \| tr \+ sync\s+" + NUM + r" s: " + NUM +
                 r" x \| less the install alone \(" + NUM + r" s\): " + NUM + " x, " + NUM)
        figure = "`--install` with a 50 MB %s against `tr a-z A-Z` / `tr` + `sync`" % kind
        if not f:
            missing(figure, "<= %.1f x" % goal, "config.sh")
            continue
        add(figure, "%s x / %s x (%s s, tr %s s, tr + sync %s s); less the install's other "
            "work (%s s): %s x / %s x" % (f[2], f[4], f[0], f[1], f[3], f[5], f[6], f[7]),
            "<= %.1f x" % goal, met(f[2], goal) + " / " + met(f[4], goal), "config.sh")
    add("the three from 1 KB to 100 MB and on one line of 50 MB", "see its output below", "linear", "",
        "editor_scaling.sh")

    d = out["dry_run.sh"]
    real = find(d, r"^real run\s+" + NUM + r" s\s+peak\s+" + NUM + " MB")
    dry = find(d, r"^dry run\s+" + NUM + r" s\s+peak\s+" + NUM + r" MB\s+exit \d+\s+output\s+" + NUM + " MB")
    ratio = find(d, r"^dry run against the real run: " + NUM + " x")
    if real and dry and ratio:
        add("`--install --dry-run` against `--install`, 1 GB AUTOEXEC.BAT: time",
            "%s x (%s s, real run %s s)" % (ratio[0], dry[0], real[0]), "<= 2 x", met(ratio[0], 2), "dry_run.sh")
        add("the same: peak memory of the dry run", "%s MB (real run %s MB)" % (dry[1], real[1]),
            "<= 64 MB", met(dry[1], 64), "dry_run.sh")
        add("the same: the dry run's output (step lines and diff)", "%s MB" % dry[2], "", "", "dry_run.sh")
    else:
        missing("`--install --dry-run` against `--install`, 1 GB AUTOEXEC.BAT", "<= 2 x, <= 64 MB", "dry_run.sh")
    gnu = find(d, r"^diff -u\s+" + NUM + " s")
    against = find(d, r"^dry run against diff -u: " + NUM + " x")
    if gnu and against and dry:
        add("the same against GNU `diff -u` of the same two files: time",
            "%s x (%s s, diff -u %s s)" % (against[0], dry[0], gnu[0]), "<= 1.2 x", met(against[0], 1.2),
            "dry_run.sh")
    else:
        missing("the same against GNU `diff -u` of the same two files", "<= 1.2 x", "dry_run.sh")
    files = re.findall(r"^\s*(\d+) files of 1 KiB\s+real run\s+" + NUM + r" ms\s+dry run\s+" + NUM +
                       r" ms\s+" + NUM + r" us a file: " + NUM + " x", out["dry_files.sh"], re.M)
    for n, real_ms, dry_ms, _, ratio in files:
        add("`--install --dry-run` against `--install`, %s files of 1 KiB in net\\" % n,
            "%s x (%s ms, real run %s ms)" % (ratio, dry_ms, real_ms), "<= 1.2 x", met(ratio, 1.2),
            "dry_files.sh")
    if not files:
        missing("`--install --dry-run` against `--install`, 10 to 20000 files of 1 KiB", "<= 1.2 x",
                "dry_files.sh")

    t = out["tab_scaling.py"]
    sizes = re.findall(r"SYSTEM.INI\s+(\d+) bytes, C:\\ 1 entry:\s+" + NUM + " ms", t)
    entries = re.findall(r"SYSTEM.INI\s+1000 bytes, C:\\\s+(\d+) entries:\s+" + NUM + " ms", t)
    if sizes:
        add("Tab at the main screen, SYSTEM.INI of %s bytes" % " / ".join(s for s, _ in sizes),
            " / ".join(v for _, v in sizes) + " ms (median of 40)", "<= 2 ms whatever its size",
            met(max(float(v) for _, v in sizes), 2), "tab_scaling.py")
    if entries:
        at512 = [v for n, v in entries if n == "512"]
        add("Tab with %s entries in C:\\, read afresh" % " / ".join(n for n, _ in entries),
            " / ".join(v for _, v in entries) + " ms", "<= 5 ms at 512",
            met(at512[0], 5) if at512 else "", "tab_scaling.py")

    w = find(out["idle_cpu.py"], r"wake-ups:\s+(\d+)")
    c = find(out["idle_cpu.py"], r"schedstat:.*?= " + NUM + " %")
    if w and c:
        add("wake-ups at the idle main screen (10 s)", "%s (%s %% of a core)" % (w[0], c[0]), "0",
            "yes" if w[0] == "0" else "**no**", "idle_cpu.py")
    b = find(out["term_bytes.py"], r"first paint.*?(\d+) bytes")
    tab = find(out["term_bytes.py"], r"^\s+Tab \(install pane.*?(\d+) bytes")
    f9 = find(out["term_bytes.py"], r"F9:.*?(\d+) bytes")
    if b:
        add("bytes of the first paint on tmux-256color", b[0], "<= 3584", met(b[0], 3584), "term_bytes.py")
    if tab and f9:
        add("bytes of one Tab / of a redraw that changes nothing (F9)", "%s / %s" % (tab[0], f9[0]),
            "<= 1536 / <= 64", met(tab[0], 1536) + " / " + met(f9[0], 64), "term_bytes.py")
    k = find(out["key_latency.py"], r"Tab to the names pane\s+median " + NUM + " ms")
    kd = find(out["key_latency.py"], r"Down in the names pane\s+median " + NUM + " ms")
    if k and kd:
        add("key to screen on a pty: Tab / Down (median)", "%s / %s ms" % (k[0], kd[0]), "well within 20 ms",
            met(max(float(k[0]), float(kd[0])), 20), "key_latency.py")

    dos = out["dos_figures.py"]
    fdt = out.get("freedos_time.py", "")
    for where, text, prefix in (("DOSBox, cycles fixed 3000", dos, r"cycles fixed 3000: "),
                                ("DOSBox, cycles fixed 2000000", dos, r"cycles fixed 2000000: "),
                                ("FreeDOS in qemu", fdt, r"FreeDOS: ")):
        goal = "" if "3000:" in prefix else "<= 1.2 x"
        f = find(text, prefix + r"LOMSAP /KUR of 20 files " + NUM + r" ms, the batch a person would "
                 r"write.*? " + NUM + r" ms: median of the paired ratios " + NUM)
        figure = "%s: `LOMSAP /KUR` of 20 files against the batch a person would write" % where
        if f:
            add(figure, "%s x (%s ms, batch %s ms)" % (f[2], f[0], f[1]), goal or "(reported)",
                met(f[2], 1.2) if goal else "", text is dos and "dos_figures.py" or "freedos_time.py")
        else:
            missing(figure, goal, "dos_figures.py" if text is dos else "freedos_time.py")
        f = find(text, prefix + r"screen install of 20 files " + NUM + r" ms.*?LOMSAP /KUR " + NUM +
                 r" ms: median of the paired ratios " + NUM)
        if f:
            add("%s: the screen install against `LOMSAP /KUR`" % where,
                "%s x (%s ms, /KUR %s ms)" % (f[2], f[0], f[1]), goal or "(reported)",
                met(f[2], 1.2) if goal else "", "dos_figures.py" if text is dos else "freedos_time.py")
        f = find(text, prefix + r"LOMSAPK.COM .*?/KUR of 20 files " + NUM + r" ms, the batch " + NUM +
                 r" ms: median of the paired ratios " + NUM + r" x; its screen install " + NUM +
                 r" ms: " + NUM)
        if f:
            add("%s: LOMSAPK.COM (every copy made by the program itself), `/KUR` against the batch; "
                "its screen install against its `/KUR`" % where,
                "%s x (%s ms); %s x (%s ms)" % (f[2], f[0], f[4], f[3]), "(the variant, measured beside)",
                "", "dos_figures.py" if text is dos else "freedos_time.py")
    f = find(fdt, r"FreeDOS: the batch with md and each copy through its own %COMSPEC% /C \((\d+) "
             r"interpreters.*?\) " + NUM + r" ms: median of the paired ratios " + NUM +
             r" x the batch; LOMSAP /KUR " + NUM)
    if f:
        add("FreeDOS in qemu: the same batch with md and each copy through its own `%%COMSPEC%% /C` "
            "(%s interpreters, as LOMSAP.COM runs them) against the batch; `LOMSAP /KUR` against it"
            % f[0], "%s x (%s ms); %s x" % (f[2], f[1], f[3]), "(where the time goes)", "",
            "freedos_time.py")
    f = find(fdt, r"FreeDOS: one `%COMSPEC% /C rem` \((.*?)\) " + NUM + r" ms; (\d+) of them " + NUM +
             r" ms: median of the paired ratios " + NUM)
    if f:
        add("FreeDOS in qemu: one `%%COMSPEC%% /C rem` (%s); %s of them against the batch a person "
            "would write" % (f[0], f[2]), "%s ms; %s x (%s ms)" % (f[1], f[4], f[3]),
            "(what the interpreters alone cost: over 1.2 x, the goal of /KUR is out of reach while "
            "each command runs in an interpreter of its own)" if float(f[4]) > 1.2 else
            "(what the interpreters alone cost)", "", "freedos_time.py")
    s = find(dos, r"LOMSAP.COM (\d+) bytes \(" + NUM + " KiB")
    if s:
        add("size of LOMSAP.COM", "%s bytes (%s KiB)" % s, "<= 22528 bytes (the build fails past it)",
            "yes" if int(s[0]) <= 22528 else "**no**", "dos_figures.py")
    m = find(dos, r"measured in DOSBox: (\d+) bytes \(" + NUM + " KiB")
    if m:
        add("memory kept while a command runs (DOSBox)", "%s bytes (%s KiB)" % m, "<= 25520 bytes",
            "yes" if int(m[0]) <= 25520 else "**no**", "dos_figures.py")
    fd = out["freedos_memory.py"]
    m = find(fd, r"while a command runs: (\d+) bytes \(" + NUM + " KiB")
    if m:
        add("memory kept while a command runs (FreeDOS in qemu)", "%s bytes (%s KiB)" % m,
            "<= 25520 bytes", "yes" if int(m[0]) <= 25520 else "**no**", "freedos_memory.py")
    m = find(dos, r"least    DOSBox: free memory with which /KUR completes: (\d+) bytes \((\d+) KiB "
             r"left\); with (\S+) bytes")
    if m:
        add("least free memory with which `/KUR` completes (DOSBox, 1 KiB steps)",
            "%s bytes (%s KiB left); not with %s" % m, "<= 48 KiB", met(m[1], 48), "dos_figures.py")
    for name, what in (("freedos.img", "FreeDOS with FreeCOM"), ("svarcom.img", "FreeDOS with SvarCOM"),
                       ("fd2042.img", "FreeDOS 2042 with FreeCOM 0.84")):
        m = find(fd, r"least    " + re.escape(name) + r" \(\w+\): free memory with which an install "
                 r"completes: (\d+) bytes \(" + NUM + r" KiB, (\d+) KiB left\); with (\S+ \S+(?: left)?) it")
        figure = "least free memory with which an install completes (%s, 1 KiB steps)" % what
        if m:
            add(figure, "%s bytes (%s KiB left); not with %s" % (m[0], m[2], m[3]), "<= 48 KiB",
                met(m[2], 48), "freedos_memory.py")
        else:
            missing(figure, "<= 48 KiB", "freedos_memory.py")
    m = find(fd, r"shell    svarcom.img \(svarcom\): .*? the batch a person would write (\S+) bytes "
             r"\((\d+) KiB left\), a program of one byte (\S+) bytes \((\d+) KiB left\); with (\d+) and (\d+) "
             r"KiB left neither")
    if m:
        add("least free memory with which SvarCOM runs anything (FreeDOS with SvarCOM, 1 KiB steps): "
            "the batch a person would write; a program of one byte",
            "%s bytes (%s KiB left); %s bytes (%s KiB left); neither with %s / %s KiB left" % m,
            "(over 48 KiB: with 48 KiB free SvarCOM runs nothing, the install's goal is out of reach "
            "there)" if min(int(m[1]), int(m[3])) > 48 else "(what SvarCOM itself needs)", "",
            "freedos_memory.py")
    for name, what in (("freedos.img", "FreeDOS with FreeCOM"), ("svarcom.img", "FreeDOS with SvarCOM"),
                       ("fd2042.img", "FreeDOS 2042 with FreeCOM 0.84")):
        m = find(fd, r"under    " + re.escape(name) + r" \(\w+\): free memory with which an install "
                 r"started by UNDER.COM completes: (\d+) bytes \(" + NUM +
                 r" KiB, (\d+) KiB left\); with (\S+ \S+(?: left)?) it")
        if m:
            add("least free memory with which an install completes, started by a program that keeps "
                "the rest (UNDER.COM; %s, 1 KiB steps)" % what,
                "%s bytes (%s KiB left); not with %s" % (m[0], m[2], m[3]), "<= 48 KiB",
                met(m[2], 48), "freedos_memory.py")

    im = out.get("image.py", "")
    for what in ("32 MB FAT16", "2 GB FAT32"):
        f = find(im, "^" + what + r": --install into the image " + NUM + r" s, mtools round trip by hand " +
                 NUM + r" s: " + NUM + r"x \(goal <= 1.0x\); on a directory " + NUM + r" s: " + NUM + "x")
        figure = "`--install` of 20 files (700 KB) into a %s image against the mtools round trip by hand" % what
        if not f:
            missing(figure, "<= 1.0 x", "image.py")
            continue
        add(figure, "%s x (%s s, by hand %s s; on a directory %s s: %s x)" % (f[2], f[0], f[1], f[3], f[4]),
            "<= 1.0 x", met(f[2], 1.0), "image.py")
    sizes = re.findall(r"^on ([^:]+):\s+(\d+) MB image .*?--install " + NUM + " s", im, re.M)
    for fs in sorted(set(s[0] for s in sizes)):
        add("`--install` into a 32 MB to 2 GB image on %s" % fs,
            " / ".join(t for f, _, t in sizes if f == fs) + " s", "nothing that grows with the image "
            "where blocks are shared", "", "image.py")
    return r


def machine():
    cpu = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    disk = os.environ.get("BENCH_DIR", "/var/tmp")
    df = subprocess.run(["df", "-T", disk], capture_output=True, text=True).stdout.splitlines()[-1].split()
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return ("%d cores (%s), %.0f GiB of memory, Linux %s; scratch files on %s (%s, the disk: not a tmpfs)"
            % (os.cpu_count(), cpu, mem, platform.release(), df[1], df[0]))


def run_all():
    """Each benchmark's output, its seconds, and the seconds of the whole run."""
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j%d" % os.cpu_count()], check=True,
                   stdout=subprocess.DEVNULL)
    start = time.monotonic()
    out, took = {}, {}
    for name, argv in BENCHMARKS:
        print("== " + name, flush=True)
        t = time.monotonic()
        p = subprocess.run(argv, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        took[name] = time.monotonic() - t
        out[name] = p.stdout + ("" if p.returncode == 0 else "(ended with status %d)\n" % p.returncode)
        print(out[name], end="", flush=True)
    return {"out": out, "took": took, "total": time.monotonic() - start,
            "machine": machine(), "date": datetime.date.today().isoformat()}


def main():
    saved = os.path.join(BUILD, "figures.json")
    if AGAIN:
        run = json.load(open(saved))
    else:
        run = run_all()
        json.dump(run, open(saved, "w"))
    out, took, total = run["out"], run["took"], run["total"]
    lines = [
        "# Figures",
        "",
        "Written by `bench/figures.py` from one run of every benchmark of this folder, one",
        "after the other on the same build, on an otherwise idle machine. Do not edit by hand:",
        "run `python3 bench/figures.py` again.",
        "",
        "- Machine: " + run["machine"] + ".",
        "- Date: %s; the whole run took %.0f s." % (run["date"], total),
        "- A ratio is the median of paired runs: each round times every command once, the",
        "  order turning from round to round, and the figure is the median of the rounds' ratios.",
        "  The Linux install flushes what it writes; `cp -r` + `sync` and `tr` + `sync` are the",
        "  baselines that flush too.",
        "",
        "| figure | measured | goal | met | script |",
        "|---|---|---|---|---|",
    ]
    for figure, measured, goal, ok, script in rows(out):
        lines.append("| %s | %s | %s | %s | %s |" % (figure, measured, goal, ok, script))
    lines += ["", "## What each script printed", ""]
    for name, _ in BENCHMARKS:
        lines += ["### %s (%.0f s)" % (name, took[name]), "", "```", out[name].rstrip("\n"), "```", ""]
    with open(os.path.join(ROOT, "bench", "FIGURES.md"), "w") as f:
        f.write("\n".join(lines))
    print("bench/FIGURES.md written; the whole run took %.0f s" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
