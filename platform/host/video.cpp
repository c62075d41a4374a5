// The host's text video memory: a plain cell store. The terminal renderer
// (term.cpp) and the screen dump read it.
#include "host.h"
#include "../backend.h"

#include <cstdio>

namespace host {
unsigned short cells[25][80];
int cursor_col, cursor_row;
bool cursor_shown = true;

std::string screen_dump()
{
    std::string out;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++)
            append_utf8(out, cp437_to_unicode((unsigned char)(cells[r][c] & 0xFF)));
        out += '\n';
    }
    out += '\n';
    char hex[4];
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) {
            std::snprintf(hex, sizeof hex, "%02x", cells[r][c] >> 8);
            out += hex;
        }
        out += '\n';
    }
    out += "cursor " + std::to_string(cursor_col + 1) + " " + std::to_string(cursor_row + 1) +
           (cursor_shown ? " shown\n" : " hidden\n");
    return out;
}
} // namespace host

void vid_put(int col, int row, unsigned short cell)
{
    host::cells[row][col] = cell;
}

unsigned short vid_get(int col, int row)
{
    return host::cells[row][col];
}

void vid_cursor_pos(int col, int row)
{
    host::cursor_col = col;
    host::cursor_row = row;
}

void vid_cursor_shape(int shown)
{
    host::cursor_shown = shown != 0;
}
