// The key reader of every screen, over the keyboard calls of the platform.
#include "console.h"
#include "../platform/platform.h"

// Never waits: 0 when no key is waiting, else the character (1..255), or
// for an extended key (0 then its scan code) 256 + the scan code, both
// bytes taken in this one call.
int kbhits()
{
    if (!kbd_waiting())
        return 0;
    int al = kbd_read() & 0xFF;
    if (al != 0)
        return al;
    return 256 + (kbd_read() & 0xFF);
}
