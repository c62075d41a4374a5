#!/usr/bin/env python3
"""Packs the flat image of LOMSAP.COM into the file: the stub (unpack.S),
which unpacks it where it was linked to run, and the image compressed
(LZSS: a flag byte before each eight items, bit 7 first; a literal byte, or
a match of two bytes, little-endian, the distance back less one in its
upper 12 bits and the length less 3 in its lower 4; the word FFFFh after
the last item), with the address the
stub moves the packed bytes to (PLACE: the lowest from which they unpack in
place). Fails where the file would have more than LIMIT bytes.

Usage: pack.py UNPACK.S IMAGE OUT LIMIT WORKDIR"""
import os
import subprocess
import sys

OBITS, LBITS, MINM = 12, 4, 3
# A match word of FFFxh ends the stream: no distance reaches 4096.
END = 0xFFFF


def compress(d):
    window, longest = (1 << OBITS) - 1, (1 << LBITS) + MINM - 1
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
    items.append(None)
    out = bytearray()
    for g in range(0, len(items), 8):
        flags, body = 0, bytearray()
        for b, it in enumerate(items[g:g + 8]):
            if it is None or isinstance(it, tuple):
                flags |= 0x80 >> b
                v = END if it is None else (it[0] - 1) << LBITS | (it[1] - MINM)
                body += bytes((v & 0xFF, v >> 8))
            else:
                body.append(it)
        out.append(flags)
        out += body
    return bytes(out)


def place(c, n, stub_len):
    """The lowest even address for the packed bytes c at which unpacking
    them to 0x100 never writes over a packed byte not yet read: after each
    item, what is written ends at or below the next byte to read. Above the
    stub as loaded, so that the stub's moves do not overlap it."""
    lowest, out, i = 0x100 + stub_len, 0, 0
    while True:
        flags = c[i]
        i += 1
        for b in range(8):
            if flags & 0x80 >> b:
                v = c[i] | c[i + 1] << 8
                i += 2
                if v >> LBITS == END >> LBITS:
                    return (lowest + 1) & ~1
                out += (v & ((1 << LBITS) - 1)) + MINM
            else:
                out += 1
                i += 1
            lowest = max(lowest, 0x100 + out - i)


def unpack_in_place(c, n, at, stub_bytes):
    """The stub's work in a 64 KiB segment, the packed bytes at at and the
    stub after them (where it lies lowest): the program as unpacked to
    0x100, or None where a packed byte was written over before it was read,
    or the stub, or the stream does not end after n bytes."""
    mem = bytearray(0x10000)
    mem[at:at + len(c)] = c
    end_stub = at + len(c) + len(stub_bytes)
    mem[at:at + len(c)] = c
    mem[at + len(c):end_stub] = stub_bytes
    si, di = at, 0x100
    while True:
        flags = mem[si]
        si += 1
        for b in range(8):
            if flags & 0x80 >> b:
                v = mem[si] | mem[si + 1] << 8
                si += 2
                if v >> LBITS == END >> LBITS:
                    if di != 0x100 + n or mem[at + len(c):end_stub] != stub_bytes:
                        return None
                    return bytes(mem[0x100:di])
                off, ln = (v >> LBITS) + 1, (v & ((1 << LBITS) - 1)) + MINM
                for _ in range(ln):
                    mem[di] = mem[di - off]
                    di += 1
            else:
                mem[di] = mem[si]
                si += 1
                di += 1
            if di > si or di > 0x100 + n:
                return None


def stub(src, work, name, total, at):
    # Files of this image's own: the images are packed side by side in one
    # build directory.
    obj, binary = os.path.join(work, name + ".stub.o"), os.path.join(work, name + ".stub.bin")
    subprocess.run(["as", "--32", "--defsym", "TOTAL=%d" % total, "--defsym", "PLACE=%d" % at,
                    "-o", obj, src], check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100", "--oformat", "binary",
                    "-o", binary, obj], check=True)
    return open(binary, "rb").read()


def main():
    src, image, out, limit, work = sys.argv[1:6]
    data = open(image, "rb").read()
    packed = compress(data)
    total, at = 0x1000, 0x1000
    for _ in range(4):
        s = stub(src, work, os.path.basename(out), total, at)
        if len(s) + len(packed) == total and at == place(packed, len(data), len(s)):
            break
        total, at = len(s) + len(packed), place(packed, len(data), len(s))
    else:
        sys.exit("pack.py: the stub's length does not settle")
    if unpack_in_place(packed, len(data), at, s) != data:
        sys.exit("pack.py: unpacked in place at %#x, the packed image does not give %s" % (at, image))
    if total > int(limit):
        sys.exit("pack.py: %s: %d bytes packed, past its limit of %s" % (out, total, limit))
    with open(out, "wb") as f:
        f.write(s + packed)


if __name__ == "__main__":
    main()
