// The line editor: edits one setting in place on the screen. Characters are
// added at the end and taken off the end with Backspace; Enter or reaching
// the length limit ends the edit with the text, Esc with the value from
// before the edit.
#include "console.h"
#include "../state/durum.h"
#include "../platform/platform.h"
#include "../platform/str.h"

// The text being edited. Every byte past the text is zero, so appending
// needs no new terminator and removing writes a zero in its place. It
// outlives the call; the caller copies the result at once, and no command
// runs meanwhile.
GECICI_VERI static char symtab[256];

// The longest text the editor takes: its length is held in a signed char.
enum { EN_UZUN = 127 };

int yasal(int k, const char *legal)
{
    for (; *legal; legal++)
        if ((unsigned char)*legal == k)
            return 1;
    return 0;
}

char *stringal(int x1, int y1, int uzunluk, const char *legal, const char *gelen)
{
    signed char al;
    int k;
    char xcursor[2] = " ";

    if (uzunluk > EN_UZUN)
        uzunluk = EN_UZUN;

    con_textcolor(SIYAH);
    mem_fill(symtab, 0, sizeof symtab);
    con_cursor(1);
    al = 0;

    str_ncopy(symtab, gelen, EN_UZUN);
    con_gotoxy(x1, y1);
    con_write(symtab);
    al = (signed char)str_len(symtab);
    con_gotoxy(x1 + al, y1);

    for (;;) {
        k = kbhits();
        if (k == KEY_ESC) {
            mem_fill(symtab, 0, sizeof symtab);
            str_ncopy(symtab, gelen, EN_UZUN);
            break;
        }
        if (k == KEY_ENTER)
            break;
        // No key, an extended key, and Backspace on an empty text write
        // nothing and change nothing.
        if (k != 0 && k < 256 && !(k == KEY_BACKSPACE && al == 0)) {
            if (k == KEY_BACKSPACE) {
                al--;
                symtab[(int)al] = 0;
            }
            // Blanks the cell just after the text as it stood before this key.
            con_write(xcursor);
            if (k != KEY_BACKSPACE && al < uzunluk && yasal(k, legal)) {
                symtab[(int)al] = (char)k;
                al++;
            }
            // The whole field again from its first cell; the blank after it
            // wipes what Backspace removed. Past column 80 the text wraps as
            // console output does and the cursor move is ignored.
            con_gotoxy(x1, y1);
            con_write(symtab);
            if (al != uzunluk)
                con_write(xcursor);
            con_gotoxy(x1 + al, y1);
        }
        if (al >= uzunluk)
            break;
    }

    con_cursor(0);
    return symtab;
}
