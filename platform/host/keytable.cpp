// Terminal keys to DOS bytes.
#define NCURSES_NOMACROS
#include "keytable.h"
#include "fold.h"
#include "screen.h"

#include <curses.h>

namespace host {

namespace {
struct ExtKey {
    int key;             // ncurses KEY_* code
    unsigned char scan;  // PC scan code, sent after a 0 byte
};

const ExtKey ext_keys[] = {
    {KEY_F(1), 59}, {KEY_F(2), 60}, {KEY_F(3), 61}, {KEY_F(4), 62},
    {KEY_F(5), 63}, {KEY_F(6), 64}, {KEY_F(7), 65}, {KEY_F(8), 66},
    {KEY_F(9), 67}, {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134},
    {KEY_HOME, 71}, {KEY_UP, 72}, {KEY_PPAGE, 73},
    {KEY_LEFT, 75}, {KEY_RIGHT, 77},
    {KEY_END, 79}, {KEY_DOWN, 80}, {KEY_NPAGE, 81},
    {KEY_IC, 82}, {KEY_DC, 83},
    {KEY_BTAB, 15},                       // Shift-Tab
    // The keypad's corner and centre keys, as some terminals name them.
    {KEY_A1, 71}, {KEY_A3, 73}, {KEY_B2, 76}, {KEY_C1, 79}, {KEY_C3, 81},
    // Home and End on terminals that send the "find" and "select" keys.
    {KEY_FIND, 71}, {KEY_SELECT, 79},
};

// Scan codes of the letter keys a..z, in alphabetical order.
const unsigned char letter_scan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,
};
} // namespace

std::string dos_key_bytes(bool function_key, unsigned code)
{
    if (function_key) {
        if (code == (unsigned)KEY_ENTER)
            return "\r";
        if (code == (unsigned)KEY_BACKSPACE)
            return "\b";
        for (const ExtKey &k : ext_keys)
            if ((unsigned)k.key == code)
                return std::string(1, '\0') + (char)k.scan;
        return "";
    }
    switch (code) {
    case '\r':
    case '\n':
        return "\r";
    case 0x7F:                            // the backspace key of most terminals
    case '\b':
        return "\b";
    case 0:
        return "";                        // would read as an extended key's prefix
    }
    if (code < 0x20)
        return std::string(1, (char)code);   // Tab, Esc, Ctrl with a letter
    int c = unicode_to_cp437((char32_t)code);
    if (c < 0)
        return "";                        // CP437 has no such character
    return std::string(1, (char)c);
}

std::string dos_alt_bytes(unsigned code)
{
    if (code < 128)
        code = (unsigned)to_lower((int)code);
    if (code >= 'a' && code <= 'z')
        return std::string(1, '\0') + (char)letter_scan[code - 'a'];
    if (code >= '1' && code <= '9')
        return std::string(1, '\0') + (char)(120 + code - '1');
    if (code == '0')
        return std::string(1, '\0') + (char)129;
    return "";
}

} // namespace host
