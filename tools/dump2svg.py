#!/usr/bin/env python3
"""Draws a lomsap screen dump as an SVG picture of the 80x25 text screen.

usage: dump2svg.py DUMP [SVG]      (SVG left out: standard output)

The dump is what lomsap writes with --screen-dump (and LOMSAPT.COM into
SCREEN.DMP): 25 rows of 80 characters, an empty line, 25 rows of 80
attribute bytes in hex, and "cursor X Y shown|hidden". Each cell gets its
background and its character in the 16 PC text colours; the cursor, when
shown, is the underline it is on a PC.

The frames' line characters are drawn as lines, not taken from a font, so
that they join from cell to cell in whatever monospace font the viewer has;
the block and shade characters are drawn as rectangles. Every other
character is text in a monospace font, placed cell by cell.
"""
import sys
from xml.sax.saxutils import escape

COLS, ROWS = 80, 25
CELL_W, CELL_H = 10, 20
FONT_SIZE = 16
BASELINE = 15            # from the top of a cell
LINE = 1.4               # stroke of a frame line
GAP = 2.6                # half the distance between the two lines of a double one
FONTS = "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace"

# The 16 colours of the PC's text modes, as VGA shows them.
PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
]

# The line characters of code page 437: the weight of the arm going up, down,
# left and right from the cell's centre (0 none, 1 single, 2 double).
BOX = {
    "─": (0, 0, 1, 1), "│": (1, 1, 0, 0), "┌": (0, 1, 0, 1), "┐": (0, 1, 1, 0),
    "└": (1, 0, 0, 1), "┘": (1, 0, 1, 0), "├": (1, 1, 0, 1), "┤": (1, 1, 1, 0),
    "┬": (0, 1, 1, 1), "┴": (1, 0, 1, 1), "┼": (1, 1, 1, 1),
    "═": (0, 0, 2, 2), "║": (2, 2, 0, 0), "╒": (0, 1, 0, 2), "╓": (0, 2, 0, 1),
    "╔": (0, 2, 0, 2), "╕": (0, 1, 2, 0), "╖": (0, 2, 1, 0), "╗": (0, 2, 2, 0),
    "╘": (1, 0, 0, 2), "╙": (2, 0, 0, 1), "╚": (2, 0, 0, 2), "╛": (1, 0, 2, 0),
    "╜": (2, 0, 1, 0), "╝": (2, 0, 2, 0), "╞": (1, 1, 0, 2), "╟": (2, 2, 0, 1),
    "╠": (2, 2, 0, 2), "╡": (1, 1, 2, 0), "╢": (2, 2, 1, 0), "╣": (2, 2, 2, 0),
    "╤": (0, 1, 2, 2), "╥": (0, 2, 1, 1), "╦": (0, 2, 2, 2), "╧": (1, 0, 2, 2),
    "╨": (2, 0, 1, 1), "╩": (2, 0, 2, 2), "╪": (1, 1, 2, 2), "╫": (2, 2, 1, 1),
    "╬": (2, 2, 2, 2),
}
UP, DOWN, LEFT, RIGHT = range(4)
AXIS = {UP: (0, -1), DOWN: (0, 1), LEFT: (-1, 0), RIGHT: (1, 0)}
OPPOSITE = {UP: DOWN, DOWN: UP, LEFT: RIGHT, RIGHT: LEFT}
# The arms beside an arm: on the negative and on the positive side of the
# other axis (left and right of a vertical arm, above and below a level one).
SIDES = {UP: (LEFT, RIGHT), DOWN: (LEFT, RIGHT), LEFT: (UP, DOWN), RIGHT: (UP, DOWN)}

# Block and shade characters: the part of the cell they fill (x, y, w, h as
# fractions) and how much of the text colour shows there.
BLOCKS = {
    "█": (0, 0, 1, 1, 1), "▀": (0, 0, 1, 0.5, 1), "▄": (0, 0.5, 1, 0.5, 1),
    "▌": (0, 0, 0.5, 1, 1), "▐": (0.5, 0, 0.5, 1, 1),
    "░": (0, 0, 1, 1, 0.25), "▒": (0, 0, 1, 1, 0.5), "▓": (0, 0, 1, 1, 0.75),
}
BLANKS = (" ", "\u00a0", "\u0000")


class DumpError(Exception):
    pass


def parse(text):
    """The dump's characters (25 rows of 80), attribute bytes and cursor
    (column and row from 1, shown)."""
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) != 2 * ROWS + 2:
        raise DumpError("a dump has %d lines, this one %d" % (2 * ROWS + 2, len(lines)))
    chars = lines[:ROWS]
    for i, row in enumerate(chars):
        if len(row) != COLS:
            raise DumpError("text row %d has %d characters, not %d" % (i + 1, len(row), COLS))
    if lines[ROWS] != "":
        raise DumpError("line %d is not empty" % (ROWS + 1))
    attrs = []
    for i, row in enumerate(lines[ROWS + 1:2 * ROWS + 1]):
        try:
            if len(row) != 2 * COLS:
                raise ValueError
            attrs.append([int(row[k:k + 2], 16) for k in range(0, 2 * COLS, 2)])
        except ValueError:
            raise DumpError("attribute row %d is not %d hex digits" % (i + 1, 2 * COLS))
    cur = lines[-1].split()
    if len(cur) != 4 or cur[0] != "cursor" or cur[3] not in ("shown", "hidden"):
        raise DumpError("last line is not 'cursor X Y shown|hidden': %r" % lines[-1])
    try:
        cursor = (int(cur[1]), int(cur[2]), cur[3] == "shown")
    except ValueError:
        raise DumpError("cursor position is not a number: %r" % lines[-1])
    return chars, attrs, cursor


def box_lines(ch, x0, y0):
    """The strokes of a line character in the cell at (x0, y0): pairs of
    points. Each arm runs from the centre (or from the line it meets) to the
    cell's edge; a double arm is two lines GAP either side of the centre."""
    arms = BOX[ch]
    cx, cy = x0 + CELL_W / 2, y0 + CELL_H / 2
    out = []

    def stroke(arm, offset, start):
        ax, ay = AXIS[arm]
        px, py = abs(ay), abs(ax)          # the other axis
        reach = CELL_H / 2 if ay else CELL_W / 2
        # The inner end goes on by half a stroke, so corners close.
        s = start - LINE / 2
        out.append(((cx + ax * s + px * offset, cy + ay * s + py * offset),
                    (cx + ax * reach + px * offset, cy + ay * reach + py * offset)))

    for arm in (UP, DOWN, LEFT, RIGHT):
        weight = arms[arm]
        if not weight:
            continue
        neg, pos = SIDES[arm]
        across = (arms[neg], arms[pos])
        opposite = arms[OPPOSITE[arm]]
        if weight == 1:
            if max(across) < 2 or opposite:
                start = 0                   # through the centre
            elif across == (2, 2):
                start = GAP                 # from the near one of the two lines
            else:
                start = -GAP                # a corner onto a double line
            stroke(arm, 0, start)
            continue
        for side, beside, other in ((-1, neg, pos), (1, pos, neg)):
            if arms[beside]:
                start = GAP if arms[beside] == 2 else 0
            elif opposite == 2:
                start = 0
            else:
                start = -GAP if arms[other] == 2 else 0
            stroke(arm, side * GAP, start)
    return out


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(chars, attrs, cursor, title="lomsap"):
    width, height = COLS * CELL_W, ROWS * CELL_H
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (width, height, width, height),
           "<title>%s</title>" % escape(title)]
    # Backgrounds: one rectangle for each run of a colour on a row.
    for y in range(ROWS):
        x = 0
        while x < COLS:
            bg = (attrs[y][x] >> 4) & 7
            end = x
            while end < COLS and (attrs[y][end] >> 4) & 7 == bg:
                end += 1
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                       % (x * CELL_W, y * CELL_H, (end - x) * CELL_W, CELL_H, PALETTE[bg]))
            x = end
    # Blocks and shades, then the line characters, in their text colours.
    strokes = {}
    for y in range(ROWS):
        for x in range(COLS):
            ch, fg = chars[y][x], PALETTE[attrs[y][x] & 15]
            if ch in BLOCKS:
                bx, by, bw, bh, part = BLOCKS[ch]
                out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"%s/>'
                           % (fmt((x + bx) * CELL_W), fmt((y + by) * CELL_H), fmt(bw * CELL_W),
                              fmt(bh * CELL_H), fg,
                              ' fill-opacity="%s"' % fmt(part) if part < 1 else ""))
            elif ch in BOX:
                strokes.setdefault(fg, []).extend(box_lines(ch, x * CELL_W, y * CELL_H))
    for fg in sorted(strokes):
        d = "".join("M%s %s L%s %s" % (fmt(a[0]), fmt(a[1]), fmt(b[0]), fmt(b[1]))
                    for a, b in strokes[fg])
        out.append('<path d="%s" stroke="%s" stroke-width="%s" fill="none"/>' % (d, fg, fmt(LINE)))
    # Text: each run of characters of one colour, every character in its cell.
    out.append('<g font-family="%s" font-size="%d" xml:space="preserve">' % (FONTS, FONT_SIZE))
    for y in range(ROWS):
        x = 0
        while x < COLS:
            ch = chars[y][x]
            if ch in BLANKS or ch in BOX or ch in BLOCKS:
                x += 1
                continue
            fg = attrs[y][x] & 15
            end = x
            while (end < COLS and attrs[y][end] & 15 == fg and chars[y][end] not in BLANKS
                   and chars[y][end] not in BOX and chars[y][end] not in BLOCKS):
                end += 1
            xs = " ".join(str(k * CELL_W + 0.5) for k in range(x, end))
            out.append('<text x="%s" y="%d" fill="%s">%s</text>'
                       % (xs, y * CELL_H + BASELINE, PALETTE[fg], escape(chars[y][x:end])))
            x = end
    out.append("</g>")
    cx, cy, shown = cursor
    if shown and 1 <= cx <= COLS and 1 <= cy <= ROWS:
        # The cell's text colour, as a PC draws it; where that is the
        # background's too (a field painted blank), black or white, as a
        # terminal shows its cursor whatever the cell's colours.
        a = attrs[cy - 1][cx - 1]
        fg, bg = a & 15, (a >> 4) & 7
        if fg == bg:
            fg = 0 if bg in (2, 3, 6, 7) else 15
        fg = PALETTE[fg]
        out.append('<rect x="%d" y="%d" width="%d" height="3" fill="%s"/>'
                   % ((cx - 1) * CELL_W, cy * CELL_H - 4, CELL_W, fg))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def convert(dump_text, title="lomsap"):
    return svg(*parse(dump_text), title=title)


def main(argv):
    if len(argv) not in (2, 3) or argv[1] in ("-h", "--help"):
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            picture = convert(f.read())
    except (OSError, UnicodeDecodeError, DumpError) as e:
        sys.stderr.write("dump2svg: %s: %s\n" % (argv[1], e))
        return 1
    if len(argv) == 3:
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write(picture)
    else:
        sys.stdout.write(picture)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
