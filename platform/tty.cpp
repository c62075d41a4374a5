// Console output with the PC's teletype rules, over the backend's cells:
// one column per character, on to column 1 of the next row past column 80,
// LF one row down keeping the column, CR to column 1, and the screen
// scrolling up past the last row. Every other byte, control codes included,
// is shown as its CP437 glyph, so nothing a file holds can act on the screen.
#include "platform.h"
#include "backend.h"

enum { COLS = 80, ROWS = 25 };

static int tty_col, tty_row;         // cursor, from 0
char tty_off;
static unsigned char tty_fg = 7, tty_bg = 0;

static unsigned short blank_cell()
{
    return (unsigned short)(' ' | ((tty_bg << 4 | tty_fg) << 8));
}

static void scroll_up()
{
    for (int r = 1; r < ROWS; r++)
        for (int c = 0; c < COLS; c++)
            vid_put(c, r - 1, vid_get(c, r));
    unsigned short b = blank_cell();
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

// One byte at the cursor. The console writes in its own colours; the
// teletype of a child program keeps each cell's attribute.
static void put_one(unsigned char c, int keep_attr)
{
    if (c == '\n') {
        next_row();
    } else if (c == '\r') {
        tty_col = 0;
    } else {
        unsigned short attr = keep_attr ? (unsigned short)(vid_get(tty_col, tty_row) & 0xFF00)
                                        : (unsigned short)((tty_bg << 4 | tty_fg) << 8);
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
    unsigned short b = blank_cell();
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < COLS; c++)
            vid_put(c, r, b);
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
    // The attribute once for the whole text; only LF and CR need the
    // teletype's rules beyond one cell and one column.
    unsigned short attr = (unsigned short)((tty_bg << 4 | tty_fg) << 8);
    for (int i = 0; i < n; i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\n' || c == '\r') {
            put_one(c, 0);
            continue;
        }
        vid_put(tty_col, tty_row, (unsigned short)(c | attr));
        if (++tty_col == COLS) {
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

void con_putch(int c)
{
    if (tty_off)
        return;
    put_one((unsigned char)c, 0);
    vid_cursor_pos(tty_col, tty_row);
}

void tty_teletype(const char *text)
{
    if (tty_off)
        return;
    for (; *text; text++)
        put_one((unsigned char)*text, 1);
    vid_cursor_pos(tty_col, tty_row);
}
