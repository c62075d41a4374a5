// What every screen shows: the title on rows 2 and 3 and the status line on
// row 25; and text written at a place.
#include "console.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

void yaz(int x, int y, const char *s)
{
    con_gotoxy(x, y);
    con_write(s);
}

void renk(int yazi, int zemin)
{
    con_textcolor(yazi);
    con_textbackground(zemin);
}

void baslik()
{
    char cizgi[39];
    mem_fill(cizgi, 0xCD, 38);
    cizgi[38] = 0;
    con_textcolor(BEYAZ);
    yaz(1, 2, "Ormi Software Network Kurulumu Ver 1.0");
    yaz(1, 3, cizgi);
}

// 79 characters, so that the cell in column 80 of the last row is never
// written (writing it would scroll the screen).
void statusbar()
{
    renk(SIYAH, ACIKGRI);
    yaz(1, 25, "ENTER:DEVAM          ESC:\x80" "IKIS"
               "                                                 ");
}
