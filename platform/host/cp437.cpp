// Code page 437 to Unicode and back, for the renderer, the screen dump and
// the key decoder.
#include "screen.h"
#include "../cp437.h"

namespace host {

char32_t cp437_to_unicode(unsigned char c)
{
    return cp437_unicode[c];
}

int unicode_to_cp437(char32_t u)
{
    if (u >= 0x20 && u < 0x7F)
        return (int)u;
    for (int i = 128; i < 256; i++)
        if (cp437_unicode[i] == u)
            return i;
    return -1;
}

} // namespace host
