// Console output with the PC's teletype rules, over the backend's cells:
// one column per character, on to column 1 of the next row past column 80,
// LF one row down keeping the column, CR to column 1, and the screen
// scrolling up past the last row. Every other byte, control codes included,
// is shown as its CP437 glyph, so nothing a file holds can act on the screen.
#include "platform.h"
#include "backend.h"
#include "str.h"

enum { COLS = 80, ROWS = 25 };

static int tty_col, tty_row;         // cursor, from 0
char tty_off;
static unsigned char tty_fg = 7, tty_bg = 0;

// The attribute of the console's own colours.
static unsigned short colour()
{
    return (unsigned short)((tty_bg << 4 | tty_fg) << 8);
}

static void scroll_up()
{
    for (int r = 1; r < ROWS; r++)
        for (int c = 0; c < COLS; c++)
            vid_put(c, r - 1, vid_get(c, r));
    unsigned short b = (unsigned short)(' ' | colour());
    for (int c = 0; c < COLS; c++)
        vid_put(c, ROWS - 1, b);
}

static void next_row()
{
    if (++tty_row == ROWS) {
        scroll_up();
        tty_row = ROWS - 1;
    }
}

// One byte at the cursor, in the cell's attribute attr.
static void put_one(unsigned char c, unsigned short attr)
{
    if (c == '\n') {
        next_row();
    } else if (c == '\r') {
        tty_col = 0;
    } else {
        vid_put(tty_col, tty_row, (unsigned short)(c | attr));
        if (++tty_col == COLS) {
            tty_col = 0;
            next_row();
        }
    }
}

void con_cursor(int shown)
{
    vid_cursor_shape(shown);
}

void con_textcolor(int color)
{
    tty_fg = (unsigned char)(color & 15);
}

void con_textbackground(int color)
{
    tty_bg = (unsigned char)(color & 7);
}

void con_clrscr()
{
    if (tty_off)
        return;
    char bos[COLS];
    mem_fill(bos, ' ', COLS);
    for (int r = 0; r < ROWS; r++)
        vid_text(0, r, bos, COLS, colour());
    tty_col = tty_row = 0;
    vid_cursor_pos(0, 0);
}

void con_gotoxy(int x, int y)
{
    if (tty_off)
        return;
    if (x < 1 || x > COLS || y < 1 || y > ROWS)
        return;
    tty_col = x - 1;
    tty_row = y - 1;
    vid_cursor_pos(tty_col, tty_row);
}

void con_writen(const char *text, int n)
{
    if (tty_off)
        return;
    unsigned short attr = colour();
    for (int i = 0; i < n;) {
        // A run of characters within the row goes to the cells in one call.
        int k = 0;
        while (i + k < n && tty_col + k < COLS && text[i + k] != '\n' && text[i + k] != '\r')
            k++;
        if (k == 0) {
            put_one((unsigned char)text[i++], attr);
            continue;
        }
        vid_text(tty_col, tty_row, text + i, k, attr);
        i += k;
        tty_col += k;
        if (tty_col == COLS) {
            tty_col = 0;
            next_row();
        }
    }
    vid_cursor_pos(tty_col, tty_row);
}

void con_write(const char *text)
{
    int n = 0;
    while (text[n])
        n++;
    con_writen(text, n);
}

void tty_teletype(const char *text)
{
    if (tty_off)
        return;
    // The teletype of a child program keeps each cell's attribute.
    for (; *text; text++)
        put_one((unsigned char)*text, (unsigned short)(vid_get(tty_col, tty_row) & 0xFF00));
    vid_cursor_pos(tty_col, tty_row);
}
