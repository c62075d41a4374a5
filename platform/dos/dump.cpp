// Test build only: the screen dump at the end of redirected standard
// input (see dump.h). Video memory and the BIOS's cursor (position at
// 0040:0050, shape at 0040:0060, hidden when bit 5 of the start line is
// set) are written out as the host build writes its cell store.
#ifdef LOMSAP_SCREEN_DUMP
#include "dump.h"
#include "dosint.h"
#include "../backend.h"
#include "../cp437.h"

static char out[80 * 3 + 2];
static int used;

static void put(unsigned c)
{
    out[used++] = (char)c;
}

static void put_utf8(unsigned u)
{
    used += utf8_encode(u, out + used);
}

static void put_number(int n)
{
    if (n >= 10)
        put_number(n / 10);
    put('0' + n % 10);
}

static void flush(int h)
{
    dosint::file_write(h, out, used);
    used = 0;
}

void dump_screen()
{
    static const char hex[] = "0123456789abcdef";
    int h = dosint::file_create("SCREEN.DMP");
    if (h < 0)
        return;
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++)
            put_utf8(cp437_unicode[vid_get(c, r) & 0xFF]);
        put('\n');
        flush(h);
    }
    put('\n');
    for (int r = 0; r < 25; r++) {
        for (int c = 0; c < 80; c++) {
            u8 a = (u8)(vid_get(c, r) >> 8);
            put(hex[a >> 4]);
            put(hex[a & 15]);
        }
        put('\n');
        flush(h);
    }
    const char *word = "cursor ";
    while (*word)
        put(*word++);
    put_number(dosint::peekb(0x40, 0x50) + 1);
    put(' ');
    put_number(dosint::peekb(0x40, 0x51) + 1);
    word = (dosint::peekb(0x40, 0x61) & 0x20) ? " hidden\n" : " shown\n";
    while (*word)
        put(*word++);
    flush(h);
    dosint::file_close(h);
}
#endif
