// The console's cell store is the colour text video memory at B800:0000
// (80 x 25, two bytes a cell); the hardware cursor is the BIOS's.
#include "../backend.h"
#include "dosint.h"

static const u16 VIDEO_SEG = 0xB800;

void vid_put(int col, int row, unsigned short cell)
{
    dosint::pokew(VIDEO_SEG, (u16)((row * 80 + col) * 2), cell);
}

unsigned short vid_get(int col, int row)
{
    return dosint::peekw(VIDEO_SEG, (u16)((row * 80 + col) * 2));
}

void vid_cursor_pos(int col, int row)
{
    dosint::bios_cursor_pos(col, row);
}

void vid_cursor_shape(int shown)
{
    // Lines 6 to 7 of the cell: the usual underline cursor of colour text modes.
    dosint::bios_cursor_shape(shown ? 0x0607 : 0x2000);
}
