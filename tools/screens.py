#!/usr/bin/env python3
"""Makes the README's pictures of lomsap's screens from the program itself.

usage: screens.py LOMSAP OUTDIR          writes the pictures into OUTDIR
       screens.py LOMSAP --check DIR     fails when the pictures in DIR are
                                         not what the program shows now

Each picture is one run of LOMSAP (the Linux build) on a fresh demo drive
(tools/make-demo.sh) with a key script on standard input; when the keys run
out the program writes its screen dump, which tools/dump2svg.py draws.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dump2svg  # noqa: E402

# Name, keys (DOS bytes, as a redirected file gives them), what it shows.
SCREENS = [
    ("main-before", b"", "the main screen before the install"),
    ("main-after", b"\r", "the main screen after Enter on KUR"),
    ("dialog-name", b"\t\r", "the computer name's entry (Tab, then Enter)"),
]


def dump(lomsap, keys, work):
    """The screen dump after keys, on a fresh demo drive in work."""
    subprocess.run([os.path.join(HERE, "make-demo.sh"), work], check=True)
    out = os.path.join(work, "screen.txt")
    r = subprocess.run([lomsap, "--drive-c", "../c", "--screen-dump", out],
                       input=keys, cwd=os.path.join(work, "start"), capture_output=True)
    # Status 3: the keys ran out and the dump was written.
    if r.returncode != 3 or not os.path.exists(out):
        raise RuntimeError("lomsap ended with status %d: %s" % (r.returncode, r.stderr.decode(errors="replace")))
    with open(out, encoding="utf-8") as f:
        return f.read()


def pictures(lomsap):
    with tempfile.TemporaryDirectory(prefix="lomsap-screens-") as tmp:
        for name, keys, what in SCREENS:
            yield name, dump2svg.convert(dump(lomsap, keys, os.path.join(tmp, name)),
                                         title="lomsap: " + what)


def main(argv):
    if len(argv) == 3:
        lomsap, outdir = os.path.abspath(argv[1]), argv[2]
        os.makedirs(outdir, exist_ok=True)
        for name, picture in pictures(lomsap):
            path = os.path.join(outdir, name + ".svg")
            with open(path, "w", encoding="utf-8") as f:
                f.write(picture)
            print("wrote " + path)
        return 0
    if len(argv) == 4 and argv[2] == "--check":
        lomsap, outdir = os.path.abspath(argv[1]), argv[3]
        stale = []
        for name, picture in pictures(lomsap):
            path = os.path.join(outdir, name + ".svg")
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == picture
            except OSError:
                same = False
            if not same:
                stale.append(path)
        for path in stale:
            print("not what the program shows now: " + path)
        if stale:
            print("make them anew: tools/screens.py build/lomsap doc/screens")
        print("pictures: %d passed, %d failed" % (len(SCREENS) - len(stale), len(stale)))
        return 1 if stale else 0
    sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
