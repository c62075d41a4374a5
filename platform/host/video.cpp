// The host's text video memory: a plain cell store. The terminal renderer
// (termdraw.cpp) and the screen dump read it.
#include "screen.h"
#include "../backend.h"
#include "../dump.h"


namespace host {
unsigned short cells[25][80];
int cursor_col, cursor_row;
bool cursor_shown = true;

static std::string *dump_out;

static void dump_line(const char *line, int n)
{
    dump_out->append(line, (size_t)n);
}

std::string screen_dump()
{
    std::string out;
    dump_out = &out;
    screen_dump_lines(dump_line, cursor_col + 1, cursor_row + 1, cursor_shown);
    return out;
}
} // namespace host

void vid_put(int col, int row, unsigned short cell)
{
    host::cells[row][col] = cell;
}

void vid_text(int col, int row, const char *text, int n, unsigned short attr)
{
    for (int i = 0; i < n; i++)
        host::cells[row][col + i] = (unsigned short)((unsigned char)text[i] | attr);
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
