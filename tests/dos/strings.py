#!/usr/bin/env python3
"""The DOS program's string and block functions (16-bit code of their own,
platform/dos/strmem.cpp) in DOSBox, through STRINGS.COM (strings.cpp): cases
at their edges (empty strings, a result cut to its room, a needle longer
than the text, bytes above 127) and seeded random ones, each against what
the function is to give, and no byte written outside the result.

Exit status: 0 pass, 1 fail (also where DOSBox is missing or cannot run).
"""
import argparse
import os
import random
import shutil
import sys

import dostest

# The bytes of a case's strings: no field separator, line end or NUL.
ALPHABET = bytes(b for b in range(1, 256) if b not in b"|\r\n\x1a")


def fmt_result(size, fmt, arg):
    if size <= 0:
        return b"0  0"
    out = bytearray()
    i = 0
    while i < len(fmt) and len(out) < size - 1:
        if fmt[i:i + 2] == b"%s":
            out += arg[:size - 1 - len(out)]
            i += 2
        else:
            out.append(fmt[i])
            i += 1
    return b"%d %s 0" % (len(out), bytes(out))


def expected(op, f):
    if op == "L":
        return b"%d" % len(f[0])
    if op == "C":
        return b"-" if f[0] < f[1] else b"+" if f[0] > f[1] else b"0"
    if op == "F":
        return fmt_result(int(f[0]), f[1], f[2])
    if op == "N":
        return f[0][:max(int(f[1]), 0)] + b" 0"
    if op == "U":
        return bytes(c - 32 if 97 <= c <= 122 else c for c in f[0]) + b" 0"
    if op in "KM":
        return f[0] + b" 0"
    if op == "H":
        return b"%d" % f[0].find(f[1])
    if op == "R":
        return b"%d %d" % (f[0].find(f[1][:1]), f[0].rfind(f[1][:1]))
    if op == "E":
        n = int(f[2])
        return b"1" if n <= 0 or f[0][:n] == f[1][:n] else b"0"
    raise ValueError(op)


def edge_cases():
    e = b""
    yield "L", [e]
    yield "L", [b"x"]
    yield "L", [b"\xff" * 200]
    for a, b in [(e, e), (e, b"a"), (b"a", e), (b"ab", b"a"), (b"a", b"ab"), (b"abc", b"abd"),
                 (b"\x80", b"\x7f"), (b"A", b"a"), (b"same", b"same")]:
        yield "C", [a, b]
    for size in [-1, 0, 1, 2, 5, 12, 80]:
        for fmt, arg in [(b"net\\%s", b"FILE01.DAT"), (b"%s", e), (b"%s%s", b"ab"), (b"100%", b"x"),
                         (b"%x%s%", b"y"), (e, b"z"), (b"C:\\NET\\%s: ", b"SYSTEM.INI")]:
            yield "F", [b"%d" % size, fmt, arg]
    for s, n in [(e, 0), (b"abc", 0), (b"abc", -3), (b"abc", 2), (b"abc", 3), (b"abc", 9)]:
        yield "N", [s, b"%d" % n]
    yield "U", [bytes(range(1, 124)).replace(b"|", b"").replace(b"\n", b"").replace(b"\r", b"")
                .replace(b"\x1a", b"")]
    yield "U", [e]
    yield "K", [e]
    yield "K", [b"copy/y net\\X c:\\net"]
    for h, n in [(e, e), (b"abc", e), (e, b"a"), (b"ab", b"abc"), (b"abc", b"abc"), (b"aab", b"ab"),
                 (b"xxxxy", b"xy"), (b"abcabd", b"abd"), (b"DEVICE=C:\\NET", b"C:\\NET"), (b"a", b"a")]:
        yield "H", [h, n]
    for s, c in [(e, b"a"), (b"a", b"a"), (b"abca", b"a"), (b"abc", b"z"), (b"a\tb\t", b"\t")]:
        yield "R", [s, c]
    for a, b, n in [(e, e, 0), (b"abc", b"abd", 2), (b"abc", b"abd", 3), (b"x", b"y", -1)]:
        yield "E", [a, b, b"%d" % n]
    yield "M", [e]
    yield "M", [b"0123456789" * 20]


def random_cases(rnd, count):
    def text(lo=0, hi=40, pool=ALPHABET):
        return bytes(rnd.choice(pool) for _ in range(rnd.randint(lo, hi)))
    small = b"ab%s\\\x80"
    for _ in range(count):
        op = rnd.choice("LCFNUKHREM")
        if op == "C":
            a = text(0, 12, small)
            yield op, [a, a[:rnd.randint(0, len(a))] + text(0, 3, small)]
        elif op == "F":
            yield op, [b"%d" % rnd.randint(-2, 60), text(0, 30, small + b"xyz"), text(0, 40)]
        elif op == "N":
            yield op, [text(), b"%d" % rnd.randint(-2, 50)]
        elif op == "H":
            h = text(0, 60, b"abc")
            yield op, [h, text(0, 4, b"abc")]
        elif op == "R":
            yield op, [text(0, 60, b"abc\t"), bytes([rnd.choice(b"abcd")])]
        elif op == "E":
            a = text(1, 30, b"ab")
            b = a[:rnd.randint(0, len(a))] + text(0, 30, b"ab")
            yield op, [a, b, b"%d" % rnd.randint(-1, min(len(a), len(b)))]
        else:
            yield op, [text()]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--com", required=True, help="STRINGS.COM")
    ap.add_argument("--work", required=True)
    ap.add_argument("--seed", type=int, default=int(os.environ.get("STRINGS_SEED", "2026")))
    args = ap.parse_args()
    work = os.path.join(args.work, "strings")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    why = dostest.dosbox_usable(work)
    if why:
        print("FAIL: " + why)
        return 1
    rnd = random.Random(args.seed)
    batches = [list(edge_cases())] + [list(random_cases(rnd, 200)) for _ in range(3)]
    failures = 0
    for cases in batches:
        c_dir, start = os.path.join(work, "c"), os.path.join(work, "d")
        for d in (c_dir, start):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
        shutil.copy(args.com, os.path.join(start, "STRINGS.COM"))
        with open(os.path.join(start, "CASES.TXT"), "wb") as f:
            for op, fields in cases:
                f.write(op.encode() + b"".join(x + b"|" for x in fields) + b"\n")
        ok, rc = dostest.run_dosbox(work, c_dir, start, "STRINGS.COM")
        if not ok or rc != "0":
            print("FAIL: STRINGS.COM did not run: %s" % rc)
            return 1
        with open(os.path.join(start, "RESULTS.TXT"), "rb") as f:
            got = f.read().split(b"\r\n")
        for i, (op, fields) in enumerate(cases):
            want = expected(op, fields)
            have = got[i] if i < len(got) else None
            if have != want:
                failures += 1
                print("FAIL: %s %r: DOS %r, expected %r" % (op, fields, have, want))
    total = sum(len(b) for b in batches)
    print("%d of %d cases as expected (seed %d)" % (total - failures, total, args.seed))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
