// The teletype rules of console output over the cell store.
#include "platform/platform.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace {

struct Tty : ::testing::Test {
    void SetUp() override
    {
        headless::reset();
        con_textbackground(1);
        con_textcolor(7);
        con_clrscr();
    }
};

TEST_F(Tty, WrapsPastColumn80ToNextRow)
{
    con_gotoxy(79, 3);
    con_write("abc");
    EXPECT_EQ('a', headless::ch(79, 3));
    EXPECT_EQ('b', headless::ch(80, 3));
    EXPECT_EQ('c', headless::ch(1, 4));
    EXPECT_EQ(2, headless::cursor_x());
    EXPECT_EQ(4, headless::cursor_y());
}

TEST_F(Tty, LineFeedKeepsColumnCarriageReturnGoesToColumn1)
{
    con_gotoxy(10, 5);
    con_write("x\ny\rz");
    EXPECT_EQ('x', headless::ch(10, 5));
    EXPECT_EQ('y', headless::ch(11, 6));
    EXPECT_EQ('z', headless::ch(1, 6));
}

TEST_F(Tty, ScrollsUpPastLastRowInCurrentColours)
{
    con_gotoxy(1, 2);
    con_write("top");
    con_gotoxy(80, 25);
    con_textbackground(7);
    con_write("!");                     // column 80 of row 25 wraps: scroll
    EXPECT_EQ('t', headless::ch(1, 1));
    EXPECT_EQ('!', headless::ch(80, 24));
    EXPECT_EQ(' ', headless::ch(1, 25));
    EXPECT_EQ(0x77, headless::attr(1, 25));
    EXPECT_EQ(1, headless::cursor_x());
    EXPECT_EQ(25, headless::cursor_y());
}

TEST_F(Tty, OffScreenMoveIsIgnored)
{
    con_gotoxy(5, 5);
    for (auto xy : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 40}}) {
        con_gotoxy(xy.first, xy.second);
        EXPECT_EQ(5, headless::cursor_x()) << xy.first << "," << xy.second;
        EXPECT_EQ(5, headless::cursor_y());
    }
}

TEST_F(Tty, ControlBytesAreCellsNotActions)
{
    con_gotoxy(1, 1);
    con_write("\x07\x1b[2J\x08");
    EXPECT_EQ(0x07, headless::ch(1, 1));
    EXPECT_EQ(0x1b, headless::ch(2, 1));
    EXPECT_EQ(0x08, headless::ch(6, 1));
    EXPECT_EQ(7, headless::cursor_x());
}

TEST_F(Tty, ColoursMakeTheAttribute)
{
    con_textcolor(15);
    con_textbackground(9);               // only the low three bits count
    con_gotoxy(1, 1);
    con_write("A");
    EXPECT_EQ(0x1F, headless::attr(1, 1));
}

} // namespace
