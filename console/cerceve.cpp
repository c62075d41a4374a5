// The two frame styles and the key reader that every screen is built on.
#include "console.h"
#include "../platform/platform.h"
#include "../platform/str.h"

// The cells of one frame style, in the order corners (top-left, top-right,
// bottom-left, bottom-right), horizontal edge, vertical edge.
struct cizgi {
    unsigned char sol_ust, sag_ust, sol_alt, sag_alt, yatay, dikey;
};

static const cizgi cift = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
static const cizgi ince = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};

static void hucre(int x, int y, int c)
{
    con_gotoxy(x, y);
    con_putch(c);
}

// Paints the inside in the background colour, then the border: corners,
// the top and bottom edges, the left and right edges. The colours stay set
// for the caller.
static void kutu(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor, const cizgi &c)
{
    con_textcolor(w_fcolor);
    con_textbackground(bcolor);
    if (x1 >= 1 && x2 <= 80 && y1 >= 1 && y2 <= 25) {
        // On the screen the interior comes out the same a row at a time,
        // and a row costs one cursor move instead of one for each cell.
        char bosluk[80];
        mem_fill(bosluk, ' ', sizeof bosluk);
        for (int y = y1 + 1; y <= y2 - 1 && x2 - x1 > 1; y++) {
            con_gotoxy(x1 + 1, y);
            con_writen(bosluk, x2 - x1 - 1);
        }
    } else {
        for (int x = x1 + 1; x <= x2 - 1; x++)
            for (int y = y1 + 1; y <= y2 - 1; y++)
                hucre(x, y, ' ');
    }
    if (x2 <= x1 || y2 <= y1)
        return;
    hucre(x1, y1, c.sol_ust);
    hucre(x2, y1, c.sag_ust);
    hucre(x1, y2, c.sol_alt);
    hucre(x2, y2, c.sag_alt);
    for (int x = x1 + 1; x <= x2 - 1; x++) {
        hucre(x, y1, c.yatay);
        hucre(x, y2, c.yatay);
    }
    for (int y = y1 + 1; y <= y2 - 1; y++) {
        hucre(x1, y, c.dikey);
        hucre(x2, y, c.dikey);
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

// Never waits: 0 when no key is waiting, else the character (1..255), or
// for an extended key (0 then its scan code) 256 + the scan code, both
// bytes taken in this one call.
int kbhits()
{
    if (!kbd_waiting())
        return 0;
    int al = kbd_read() & 0xFF;
    if (al != 0)
        return al;
    return 256 + (kbd_read() & 0xFF);
}
