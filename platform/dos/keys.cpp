// Keyboard: DOS's standard input status (int 21h 0Bh) and direct console
// input (int 21h 06h, DL = FFh). Standard input may be redirected from a
// file (LOMSAP.COM < KEYS.IN), byte for byte; when that file is used up the
// program ends with exit code 3, as the Linux build does at the end of its
// key file (a file at its end would otherwise be polled for ever). While no
// key waits, the time slice goes back to the multitasker or emulator, so
// that a polling loop does not keep it busy.
#include "../platform.h"
#include "dosint.h"
#include "dump.h"
#include "video.h"

// Whether standard input is a file (not a device): asked once, since the
// program's standard input stays the same while it runs.
static int input_is_file()
{
    static int known = -1;
    if (known < 0) {
        int info = dosint::device_info(0);
        known = info >= 0 && !(info & 0x80);
    }
    return known;
}

[[noreturn]] static void input_ended()
{
#ifdef LOMSAP_SCREEN_DUMP
    dump_screen();
#endif
    con_textcolor(7);
    con_textbackground(0);
    con_clrscr();
    platform_stop(0);
    dosint::terminate(3);
}

int kbd_waiting()
{
    video_sync_cursor();
    // Keys from a file: a key waits while the file has bytes left, and the
    // status of the handle tells its end (DOS's key test itself answers "a
    // key waits" there on some DOS).
    if (input_is_file()) {
        if (!dosint::input_ready(0))
            input_ended();
        return 1;
    }
    if (dosint::input_status())
        return 1;
    dosint::release_time_slice();
    return 0;
}

int kbd_read()
{
    int c = dosint::direct_input();
    return c < 0 ? 0 : c;
}
