/*
 * Walks the backend's cells twice, for characters and then attributes, building each row in one
 * static buffer that the next row overwrites.
 */
#include "dump.h"
#include "backend.h"
#include "cp437.h"

static int put_number(char *p, int n)
{
    int k = 0;
    // Higher digits go first: 25 writes '2', then '5', and returns 2, with no terminator.
    if (n >= 10)
        k = put_number(p, n / 10);
    p[k] = (char)('0' + n % 10);
    return k + 1;
}

void screen_dump_lines(void (*out)(const char *line, int n), int col, int row, int shown)
{
    static const char hex[] = "0123456789abcdef";
    // A code page 437 character takes at most three bytes in UTF-8; one more holds the line feed.
    static char line[80 * 3 + 1];
    for (int r = 0; r < 25; r++) {
        int n = 0;
        for (int c = 0; c < 80; c++)
            n += utf8_encode(cp437_unicode[vid_get(c, r) & 0xFF], line + n);
        line[n++] = '\n';
        out(line, n);
    }
    out("\n", 1);
    for (int r = 0; r < 25; r++) {
        int n = 0;
        for (int c = 0; c < 80; c++) {
            // The cell's high byte is its attribute: 0x1F41 gives "1f".
            unsigned a = (vid_get(c, r) >> 8) & 0xFF;
            line[n++] = hex[a >> 4];
            line[n++] = hex[a & 15];
        }
        line[n++] = '\n';
        out(line, n);
    }
    int n = 0;
    for (const char *w = "cursor "; *w; w++)
        line[n++] = *w;
    n += put_number(line + n, col);
    line[n++] = ' ';
    n += put_number(line + n, row);
    for (const char *w = shown ? " shown\n" : " hidden\n"; *w; w++)
        line[n++] = *w;
    out(line, n);
}
