// The console's cell store is the text video memory at B800:0000 (B000:0000
// on a monochrome adapter), 80 x 25, two bytes a cell; the hardware cursor
// is the BIOS's.
#include "../backend.h"
#include "dosint.h"
#include "video.h"

static u16 video_seg = 0xB800;
// The usual underline cursor: lines 6 to 7 of a colour text cell, 11 to 12
// of a monochrome one.
static u16 normal_cursor = 0x0607;

void video_start()
{
    u8 mode = dosint::peekb(0x40, 0x49);   // BIOS data area: current video mode
    if (mode == 7) {
        video_seg = 0xB000;
        normal_cursor = 0x0B0C;
    } else if (mode != 2 && mode != 3) {
        dosint::bios_set_mode(3);
    }
}

void vid_put(int col, int row, unsigned short cell)
{
    dosint::pokew(video_seg, (u16)((row * 80 + col) * 2), cell);
}

// One string instruction loop for a row's text: on a slow PC a cell at a
// time through vid_put is what drawing a screen costs.
void vid_text(int col, int row, const char *text, int n, unsigned short attr)
{
    if (n > 0)
        dosint::put_text(video_seg, (u16)((row * 80 + col) * 2), text, (u16)n, (u8)(attr >> 8));
}

unsigned short vid_get(int col, int row)
{
    return dosint::peekw(video_seg, (u16)((row * 80 + col) * 2));
}

// The teletype moves the cursor after every write; the BIOS call is made
// only when the cursor is to be seen or used (video_sync_cursor), which
// saves one int 10h per character drawn.
static int cursor_col, cursor_row, cursor_dirty;

void vid_cursor_pos(int col, int row)
{
    cursor_col = col;
    cursor_row = row;
    cursor_dirty = 1;
}

// A run without the screen leaves the cursor to DOS's and the teletype's
// output: it is neither moved nor reshaped.
void video_sync_cursor()
{
    if (cursor_dirty && !tty_off) {
        dosint::bios_cursor_pos(cursor_col, cursor_row);
        cursor_dirty = 0;
    }
}

static int cursor_shown = 1;

void vid_cursor_shape(int shown)
{
    cursor_shown = shown;
    if (!tty_off)
        dosint::bios_cursor_shape(shown ? normal_cursor : 0x2000);
}

void video_restore_cursor()
{
    vid_cursor_shape(cursor_shown);
    cursor_dirty = 1;
}
