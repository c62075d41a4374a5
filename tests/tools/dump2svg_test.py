#!/usr/bin/env python3
"""tools/dump2svg.py: the dump read strictly, colours and cursor as a PC
shows them, and line characters whose strokes meet their neighbours'."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import dump2svg  # noqa: E402


def make_dump(cells=None, cursor="cursor 1 1 hidden"):
    """A blank light-grey-on-blue dump; cells maps (x, y) from 1 to
    (character, attribute)."""
    chars = [[" "] * 80 for _ in range(25)]
    attrs = [[0x17] * 80 for _ in range(25)]
    for (x, y), (c, a) in (cells or {}).items():
        chars[y - 1][x - 1] = c
        attrs[y - 1][x - 1] = a
    return ("\n".join("".join(r) for r in chars) + "\n\n"
            + "\n".join("".join("%02x" % a for a in r) for r in attrs) + "\n" + cursor + "\n")


class Parse(unittest.TestCase):
    def test_faulty_dumps_are_refused_with_the_reason(self):
        good = make_dump()
        lines = good.split("\n")
        cases = [
            ("\n".join(lines[:24] + lines[25:]), "lines"),
            (good.replace(" " * 80, " " * 79, 1), "text row 1 has 79"),
            ("\n".join(lines[:25] + ["x"] + lines[26:]), "line 26 is not empty"),
            (good.replace("17" * 80, "1g" + "17" * 79, 1), "attribute row 1"),
            (good.replace("cursor 1 1 hidden", "cursor 1 1 on"), "cursor X Y"),
            (good.replace("cursor 1 1 hidden", "cursor a 1 shown"), "not a number"),
        ]
        for text, reason in cases:
            with self.subTest(reason=reason):
                with self.assertRaisesRegex(dump2svg.DumpError, reason):
                    dump2svg.parse(text)

    def test_a_dump_without_its_last_line_end_is_read(self):
        chars, attrs, cursor = dump2svg.parse(make_dump(cursor="cursor 80 25 shown").rstrip("\n"))
        self.assertEqual((80, 25, True), cursor)


class Colours(unittest.TestCase):
    def test_cells_take_the_pc_colours_and_the_blink_bit_is_no_colour(self):
        svg = dump2svg.convert(make_dump({(1, 1): ("A", 0x1F), (2, 1): ("B", 0x9E), (3, 1): ("<", 0x70)}))
        # Row 1: blue from column 1 to 2 (0x9E is yellow on blue), then light
        # grey for column 3, then blue again.
        self.assertIn('<rect x="0" y="0" width="20" height="20" fill="#0000aa"/>', svg)
        self.assertIn('<rect x="20" y="0" width="10" height="20" fill="#aaaaaa"/>', svg)
        self.assertIn('fill="#ffffff">A</text>', svg)
        self.assertIn('fill="#ffff55">B</text>', svg)
        self.assertIn('<text x="20.5" y="15" fill="#000000">&lt;</text>', svg)

    def test_the_cursor_shows_where_the_dump_says_and_only_when_shown(self):
        shown = dump2svg.convert(make_dump({(5, 3): (" ", 0x70)}, "cursor 5 3 shown"))
        self.assertIn('<rect x="40" y="56" width="10" height="3" fill="#000000"/>', shown)
        # On a field painted grey on grey it is black, as a terminal shows it.
        blank = dump2svg.convert(make_dump({(5, 3): (" ", 0x77)}, "cursor 5 3 shown"))
        self.assertIn('<rect x="40" y="56" width="10" height="3" fill="#000000"/>', blank)
        hidden = dump2svg.convert(make_dump({(5, 3): (" ", 0x70)}, "cursor 5 3 hidden"))
        self.assertNotIn('height="3"', hidden)


class LineCharacters(unittest.TestCase):
    W, H = dump2svg.CELL_W, dump2svg.CELL_H

    def ends_on_edges(self, ch):
        """Where the character's strokes reach its cell's edges: for each
        edge, the offsets from the edge's middle."""
        found = {}
        for a, b in dump2svg.box_lines(ch, 0, 0):
            for (x, y) in (a, b):
                for edge, on, offset in (("up", y == 0, x - self.W / 2), ("down", y == self.H, x - self.W / 2),
                                         ("left", x == 0, y - self.H / 2), ("right", x == self.W, y - self.H / 2)):
                    if on:
                        found.setdefault(edge, set()).add(round(offset, 3))
        return found

    def test_each_arm_meets_its_neighbour_at_the_cell_edge(self):
        # A single arm ends in the edge's middle, a double one GAP either
        # side of it, so that frames join from cell to cell.
        g = round(dump2svg.GAP, 3)
        want_of = {1: {0.0}, 2: {-g, g}}
        for ch, arms in dump2svg.BOX.items():
            with self.subTest(ch=ch):
                want = {edge: want_of[w] for edge, w in zip(("up", "down", "left", "right"), arms) if w}
                self.assertEqual(want, self.ends_on_edges(ch))

    def test_strokes_stay_inside_their_cell(self):
        for ch in dump2svg.BOX:
            for a, b in dump2svg.box_lines(ch, 0, 0):
                for x, y in (a, b):
                    self.assertTrue(-dump2svg.LINE <= x <= self.W and -dump2svg.LINE <= y <= self.H, (ch, x, y))

    def test_corners_close(self):
        # Each stroke's inner end lies on another stroke of the character,
        # or on the one running on from the opposite arm.
        def on(p, seg):
            (x1, y1), (x2, y2) = seg
            tol = dump2svg.LINE / 2 + 1e-6
            return (min(x1, x2) - tol <= p[0] <= max(x1, x2) + tol
                    and min(y1, y2) - tol <= p[1] <= max(y1, y2) + tol)
        for ch in dump2svg.BOX:
            segs = dump2svg.box_lines(ch, 0, 0)
            for i, (inner, _) in enumerate(segs):
                with self.subTest(ch=ch, stroke=i):
                    self.assertTrue(any(on(inner, s) for k, s in enumerate(segs) if k != i),
                                    "%s: stroke %d starts in the open at %s" % (ch, i, inner))

    def test_line_and_block_characters_are_not_left_to_the_font(self):
        svg = dump2svg.convert(make_dump({(1, 1): ("╔", 0x1F), (2, 1): ("═", 0x1F), (3, 1): ("▒", 0x1F)}))
        self.assertIsNone(re.search(r">[^<]*[╔═▒][^<]*</text>", svg))
        self.assertIn('fill-opacity="0.5"', svg)
        self.assertIn('stroke="#ffffff"', svg)


if __name__ == "__main__":
    unittest.main()
