// Keyboard: DOS's standard input status (int 21h 0Bh) and direct console
// input (int 21h 06h, DL = FFh). Standard input may be redirected from a
// file (LOMSAP.COM < KEYS.IN), byte for byte. While no key waits, the time
// slice goes back to the multitasker or emulator, so that a polling loop
// does not keep it busy.
#include "../platform.h"
#include "dosint.h"
#include "dump.h"
#include "video.h"

int kbd_waiting()
{
    video_sync_cursor();
#ifdef LOMSAP_SCREEN_DUMP
    dump_if_input_ended();
#endif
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
