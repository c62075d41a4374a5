#!/usr/bin/env python3
"""Packs the flat image of LOMSAP.COM into the file: the stub (unpack.S),
which unpacks it where it was linked to run, and the image compressed
(LZSS: a flag byte before each eight items, bit 0 first; a literal byte, or
a match of two bytes, little-endian, the distance back less one in its
upper 12 bits and the length less 3 in its lower 4). Fails where the file
would have more than LIMIT bytes.

Usage: pack.py UNPACK.S IMAGE OUT LIMIT WORKDIR"""
import os
import subprocess
import sys

OBITS, LBITS, MINM = 12, 4, 3


def compress(d):
    window, longest = 1 << OBITS, (1 << LBITS) + MINM - 1
    heads, items, i, n = {}, [], 0, len(d)
    while i < n:
        best_len = best_off = 0
        for j in reversed(heads.get(d[i:i + MINM], [])[-256:]):
            if i - j > window:
                break
            k = 0
            while k < longest and i + k < n and d[j + k] == d[i + k]:
                k += 1
            if k > best_len:
                best_len, best_off = k, i - j
                if k == longest:
                    break
        step = best_len if best_len >= MINM else 1
        items.append((best_off, best_len) if step > 1 else d[i])
        for q in range(i, i + step):
            heads.setdefault(d[q:q + MINM], []).append(q)
        i += step
    out = bytearray()
    for g in range(0, len(items), 8):
        flags, body = 0, bytearray()
        for b, it in enumerate(items[g:g + 8]):
            if isinstance(it, tuple):
                flags |= 1 << b
                v = (it[0] - 1) << LBITS | (it[1] - MINM)
                body += bytes((v & 0xFF, v >> 8))
            else:
                body.append(it)
        out.append(flags)
        out += body
    return bytes(out)


def unpack(c, n):
    """The stub's work, for the check below."""
    out, i = bytearray(), 0
    while len(out) < n:
        flags = c[i]
        i += 1
        for b in range(8):
            if len(out) >= n:
                break
            if flags >> b & 1:
                v = c[i] | c[i + 1] << 8
                i += 2
                off, ln = (v >> LBITS) + 1, (v & ((1 << LBITS) - 1)) + MINM
                for _ in range(ln):
                    out.append(out[-off])
            else:
                out.append(c[i])
                i += 1
    return bytes(out)


def stub(src, work, name, total, end):
    # Files of this image's own: the images are packed side by side in one
    # build directory.
    obj, binary = os.path.join(work, name + ".stub.o"), os.path.join(work, name + ".stub.bin")
    subprocess.run(["as", "--32", "--defsym", "TOTAL=%d" % total, "--defsym",
                    "UNPACKED_END=%d" % end, "-o", obj, src], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100", "--oformat", "binary",
                    "-o", binary, obj], check=True)
    return open(binary, "rb").read()


def main():
    src, image, out, limit, work = sys.argv[1:6]
    data = open(image, "rb").read()
    packed = compress(data)
    if unpack(packed, len(data)) != data:
        sys.exit("pack.py: the packed image does not unpack to %s" % image)
    end = 0x100 + len(data)
    total = 0x1000
    for _ in range(4):
        s = stub(src, work, os.path.basename(out), total, end)
        if len(s) + len(packed) == total:
            break
        total = len(s) + len(packed)
    else:
        sys.exit("pack.py: the stub's length does not settle")
    if total > int(limit):
        sys.exit("pack.py: %s: %d bytes packed, past its limit of %s" % (out, total, limit))
    with open(out, "wb") as f:
        f.write(s + packed)


if __name__ == "__main__":
    main()
