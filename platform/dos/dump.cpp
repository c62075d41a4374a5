// Test build only: the screen dump at the end of redirected standard
// input (see dump.h). Video memory and the BIOS's cursor (position at
// 0040:0050, shape at 0040:0060, hidden when bit 5 of the start line is
// set) are written out as the host build writes its cell store.
#ifdef LOMSAP_SCREEN_DUMP
#include "dump.h"
#include "dosint.h"
#include "../backend.h"
#include "../dump.h"

static int dump_handle;

static void dump_line(const char *line, int n)
{
    dosint::file_write(dump_handle, line, n);
}

void dump_screen()
{
    dump_handle = dosint::file_create("SCREEN.DMP");
    if (dump_handle < 0)
        return;
    screen_dump_lines(dump_line, dosint::peekb(0x40, 0x50) + 1, dosint::peekb(0x40, 0x51) + 1,
                      !(dosint::peekb(0x40, 0x61) & 0x20));
    dosint::file_close(dump_handle);
}
#endif
