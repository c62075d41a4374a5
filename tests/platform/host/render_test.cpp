// What the terminal renderer sends for a cell: the PC colours in the
// terminal's palette, and a printable single-column character for every
// CP437 code.
#define NCURSES_NOMACROS
#include "platform/host/screen.h"
#include "platform/host/term.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

namespace {

TEST(RenderColours, PcAttributesInTerminalColours)
{
    const struct {
        unsigned char attr;
        int colors;
        short fg, bg;
        bool bold, reverse;
        const char *what;
    } cases[] = {
        {0x1F, 256, 15, COLOR_BLUE, false, false, "white on blue, 256 colours"},
        {0x17, 256, COLOR_WHITE, COLOR_BLUE, false, false, "light grey on blue"},
        {0x70, 256, COLOR_BLACK, COLOR_WHITE, false, false, "black on light grey"},
        {0x07, 256, COLOR_WHITE, COLOR_BLACK, false, false, "light grey on black"},
        {0x1E, 16, 8 + COLOR_YELLOW, COLOR_BLUE, false, false, "yellow on blue, 16 colours"},
        {0x4C, 16, 8 + COLOR_RED, COLOR_RED, false, false, "light red on red"},
        {0x23, 16, COLOR_CYAN, COLOR_GREEN, false, false, "cyan on green"},
        {0x65, 16, COLOR_MAGENTA, COLOR_YELLOW, false, false, "magenta on brown"},
        {0x08, 16, 8 + COLOR_BLACK, COLOR_BLACK, false, false, "dark grey on black"},
        {0x1F, 8, COLOR_WHITE, COLOR_BLUE, true, false, "white on blue, 8 colours"},
        {0x17, 8, COLOR_WHITE, COLOR_BLUE, false, false, "light grey on blue, 8 colours"},
        {0x70, 8, COLOR_BLACK, COLOR_WHITE, false, false, "black on light grey, 8 colours"},
        {0x9F, 8, COLOR_WHITE, COLOR_BLUE, true, false, "blink bit ignored"},
        {0x1F, 0, -1, -1, true, false, "white on blue, no colours"},
        {0x70, 0, -1, -1, false, true, "black on light grey, no colours"},
        {0x17, 0, -1, -1, false, false, "light grey on blue, no colours"},
    };
    for (const auto &c : cases) {
        host::TermColor t = host::term_color(c.attr, c.colors);
        EXPECT_EQ(c.fg, t.fg) << c.what;
        EXPECT_EQ(c.bg, t.bg) << c.what;
        EXPECT_EQ(c.bold, t.bold) << c.what;
        EXPECT_EQ(c.reverse, t.reverse) << c.what;
    }
}

// A cell is sent as one character; a control character or a wide one would
// break the terminal's picture of the screen.
TEST(RenderGlyphs, EveryCodeIsOnePrintableColumn)
{
    ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, "C.UTF-8"));
    for (int c = 0; c < 256; c++) {
        char32_t u = host::cp437_to_unicode((unsigned char)c);
        EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "code " << c;
        EXPECT_EQ(1, wcwidth((wchar_t)u)) << "code " << c;
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(RenderGlyphs, PrintableCodesMapBackForTyping)
{
    for (int c = 0x20; c < 256; c++) {
        if (c == 0x7F)
            continue;
        EXPECT_EQ(c, host::unicode_to_cp437(host::cp437_to_unicode((unsigned char)c))) << "code " << c;
    }
}

} // namespace
