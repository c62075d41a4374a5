// The two frame styles and the key reader that every screen is built on.
#include "fixture.h"
#include "console/console.h"

#include <string>
#include <vector>

namespace {

using fixture::Drive;
using fixture::same;
using fixture::Screen;

// ---- Frames -----------------------------------------------------------------

struct Cerceve : Drive {};

TEST_F(Cerceve, PaneBoxBothStyles)
{
    for (bool cift : {true, false}) {
        SCOPED_TRACE(cift ? "cerceve" : "incecerceve");
        headless::reset();
        if (cift)
            cerceve(10, 7, 70, 12, 15, 1);
        else
            incecerceve(10, 7, 70, 12, 15, 1);
        Screen e(0x00);
        for (auto &r : e.h)
            for (auto &x : r)
                x = {0, 0};                 // untouched cells stay as reset left them
        e.box(10, 7, 70, 12, cift, 0x1F);
        EXPECT_TRUE(same(e));
        // The last cell written is the right edge of the last inside row.
        EXPECT_EQ(71, headless::cursor_x());
        EXPECT_EQ(11, headless::cursor_y());
    }
}

// Small and empty boxes: which cells get written, and the colours stay set
// in every case, also when nothing is drawn.
TEST_F(Cerceve, SmallAndDegenerateBoxes)
{
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> want;      // rows y1.. from column x1, '?' untouched
    } cases[] = {
        {5, 5, 6, 6, {"\xC9\xBB", "\xC8\xBC"}},
        {5, 5, 6, 8, {"\xC9\xBB", "\xBA\xBA", "\xBA\xBA", "\xC8\xBC"}},
        {5, 5, 8, 6, {"\xC9\xCD\xCD\xBB", "\xC8\xCD\xCD\xBC"}},
        {5, 5, 5, 5, {"?"}},
        {5, 5, 4, 9, {"??"}},
        {5, 5, 9, 4, {"?????"}},
        {5, 5, 5, 9, {"?", "?", "?", "?", "?"}},
        // No border, but an inside between the rows still gets blanked.
        {5, 5, 9, 5, {"?????"}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "box " << t.x1 << "," << t.y1 << " - " << t.x2 << ","
                                        << t.y2);
        headless::reset();
        con_textcolor(7);
        con_textbackground(0);
        cerceve(t.x1, t.y1, t.x2, t.y2, 14, 2);
        for (int r = 0; r < (int)t.want.size(); r++)
            for (int i = 0; i < (int)t.want[r].size(); i++) {
                int x = t.x1 + i, y = t.y1 + r;
                unsigned char w = (unsigned char)t.want[r][i];
                if (w == '?') {
                    EXPECT_EQ(0, headless::ch(x, y)) << x << "," << y;
                    EXPECT_EQ(0, headless::attr(x, y)) << x << "," << y;
                } else {
                    EXPECT_EQ(w, headless::ch(x, y)) << x << "," << y;
                    EXPECT_EQ(0x2E, headless::attr(x, y)) << x << "," << y;
                }
            }
        // Nothing outside the box.
        int written = 0;
        for (int y = 1; y <= 25; y++)
            for (int x = 1; x <= 80; x++)
                written += headless::attr(x, y) != 0;
        int want = 0;
        for (auto &r : t.want)
            for (char c : r)
                want += c != '?';
        EXPECT_EQ(want, written);
        con_gotoxy(1, 1);
        con_write("A");
        EXPECT_EQ(0x2E, headless::attr(1, 1));
    }
}

TEST_F(Cerceve, InsideBlankedWhenBoxHasNoHeight)
{
    // x2 > x1 + 1 with y2 = y1 + 2: one inside row, blanked before the border.
    con_textcolor(15);
    con_textbackground(1);
    incecerceve(3, 3, 6, 5, 15, 1);
    EXPECT_EQ(' ', headless::ch(4, 4));
    EXPECT_EQ(0x1F, headless::attr(5, 4));
    EXPECT_EQ(0xB3, headless::ch(3, 4));
    EXPECT_EQ(0xC4, headless::ch(4, 5));
}

// ---- Key reader ---------------------------------------------------------------

struct KeyReader : Drive {};

TEST_F(KeyReader, KbhitsCodesInOneCallEach)
{
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {
        {"\t", 9}, {"\r", 13}, {"\x1b", 27}, {"\b", 8}, {"a", 'a'}, {"\x01", 1},
        {"\x80", 128}, {"\xe9", 233}, {"\xff", 255},
        {headless::ext(66), 322}, {headless::ext(67), 323},
        {headless::ext(72), 328}, {headless::ext(80), 336},
        {headless::ext(75), 331}, {headless::ext(83), 339}, {headless::ext(0xff), 511},
        {headless::ext(0), 256},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(t.bytes));
        headless::reset();
        headless::keys(t.bytes + "Q");
        EXPECT_EQ(t.code, kbhits());
        EXPECT_EQ('Q', kbhits());           // exactly the key's bytes were taken
        EXPECT_THROW(kbhits(), headless::KeysExhausted);
    }
}

} // namespace
