// The two frame styles that every screen is built on.
#include "console.h"
#include "../platform/platform.h"

// The cells of one frame style, in the order corners (top-left, top-right,
// bottom-left, bottom-right), horizontal edge, vertical edge.
struct cizgi {
    unsigned char sol_ust, sag_ust, sol_alt, sag_alt, yatay, dikey;
};

static const cizgi cift = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
static const cizgi ince = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};

// Paints the box a row at a time: the top and the bottom row, corners
// around the horizontal edge, then every row between them, the vertical
// edges around the inside blanked in the background colour; so the last
// cell written is the right edge of the last inside row. Cells off the
// screen are left out. The colours stay set for the caller.
static void kutu(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor, const cizgi &c)
{
    con_textcolor(w_fcolor);
    con_textbackground(bcolor);
    if (x2 <= x1 || y2 <= y1)
        return;                  // no border, and no cell inside it
    int a = x1 < 1 ? 1 : x1, b = x2 > 80 ? 80 : x2;
    for (int i = 0; i <= y2 - y1; i++) {
        int y = y1 + i - 1;
        unsigned char sol = c.dikey, orta = ' ', sag = c.dikey;
        if (i < 2) {
            y = i ? y2 : y1;
            sol = i ? c.sol_alt : c.sol_ust;
            sag = i ? c.sag_alt : c.sag_ust;
            orta = c.yatay;
        }
        if (y < 1 || y > 25)
            continue;
        char s[80];
        for (int x = a; x <= b; x++)
            s[x - a] = (char)(x == x1 ? sol : x == x2 ? sag : orta);
        con_gotoxy(a, y);
        con_writen(s, b - a + 1);
    }
}

void cerceve(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor)
{
    kutu(x1, y1, x2, y2, w_fcolor, bcolor, cift);
}

void incecerceve(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor)
{
    kutu(x1, y1, x2, y2, w_fcolor, bcolor, ince);
}
