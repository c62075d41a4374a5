// Fuzz target: the host's key table, terminal key -> DOS bytes. Input is a
// run of 5-byte records: flags (bit 0: an ncurses KEY_* code, bit 1: the
// key came with Alt) and the code, little-endian. Every answer must be
// nothing, one non-zero byte, or 0 and a non-zero scan code (a lone 0
// would swallow the next key as a scan code); and it must be what the
// plain table below says.
#define NCURSES_NOMACROS
#include "platform/host/keytable.h"

#include <curses.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Code page 437 as Unicode: 0x80..0xFF, and the glyphs that stand for the
// control codes 1..31 and 127.
const char32_t high[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
    0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0,
};
const char32_t low[32] = {
    0, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0xB6, 0xA7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

std::map<char32_t, int> cp437()
{
    std::map<char32_t, int> m;
    for (int i = 0; i < 128; i++)
        m[high[i]] = 128 + i;
    for (int i = 1; i < 32; i++)
        m[low[i]] = i;
    m[0x2302] = 127;
    return m;
}

const std::map<char32_t, int> CP437 = cp437();

// Function keys that must be there, with their PC scan codes.
const std::map<unsigned, int> &ext()
{
    static const std::map<unsigned, int> m = {
        {(unsigned)KEY_F(1), 59}, {(unsigned)KEY_F(2), 60}, {(unsigned)KEY_F(3), 61},
        {(unsigned)KEY_F(4), 62}, {(unsigned)KEY_F(5), 63}, {(unsigned)KEY_F(6), 64},
        {(unsigned)KEY_F(7), 65}, {(unsigned)KEY_F(8), 66}, {(unsigned)KEY_F(9), 67},
        {(unsigned)KEY_F(10), 68}, {(unsigned)KEY_UP, 72}, {(unsigned)KEY_DOWN, 80},
        {(unsigned)KEY_LEFT, 75}, {(unsigned)KEY_RIGHT, 77}, {(unsigned)KEY_HOME, 71},
        {(unsigned)KEY_END, 79}, {(unsigned)KEY_IC, 82}, {(unsigned)KEY_DC, 83},
        {(unsigned)KEY_PPAGE, 73}, {(unsigned)KEY_NPAGE, 81},
    };
    return m;
}

std::string hex(const std::string &s)
{
    std::string o;
    char b[8];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        o += b;
    }
    return o.empty() ? "(nothing)" : o;
}

[[noreturn]] void fail(const char *what, unsigned code, const std::string &got, const char *want)
{
    std::fprintf(stderr, "MODEL MISMATCH: %s, code %u (0x%x): got %s, want %s\n", what, code, code,
                 hex(got).c_str(), want);
    std::abort();
}

void shape(const char *what, unsigned code, const std::string &b)
{
    bool ok = b.empty() || (b.size() == 1 && b[0] != 0) || (b.size() == 2 && b[0] == 0 && b[1] != 0);
    if (!ok)
        fail(what, code, b, "nothing, one non-zero byte, or 0 and a scan code");
}

void check_function_key(unsigned code)
{
    std::string b = host::dos_key_bytes(true, code);
    shape("function key", code, b);
    if (code == (unsigned)KEY_ENTER) {
        if (b != "\r")
            fail("keypad Enter", code, b, "0d");
    } else if (code == (unsigned)KEY_BACKSPACE) {
        if (b != "\b")
            fail("Backspace", code, b, "08");
    } else if (ext().count(code)) {
        if (b != std::string(1, '\0') + (char)ext().at(code))
            fail("extended key", code, b, "00 and its scan code");
    } else if (b.size() == 1) {
        fail("unknown function key", code, b, "nothing or 00 and a scan code");
    }
}

void check_char(unsigned code)
{
    std::string b = host::dos_key_bytes(false, code);
    shape("character", code, b);
    std::string want;
    if (code == '\r' || code == '\n')
        want = "\r";
    else if (code == '\b' || code == 0x7F)
        want = "\b";
    else if (code == 0)
        want = "";
    else if (code < 0x20) {
        want = std::string(1, (char)code);   // Tab, Esc and Ctrl with a letter as DOS reads them
    } else if (code < 0x7F) {
        want = std::string(1, (char)code);
    } else if (CP437.count(code)) {
        int c = CP437.at(code);
        // A glyph that stands for a control code (an arrow for Esc, a note
        // for CR) gives nothing: typed or pasted, it must not act as Esc,
        // Enter, Tab or Backspace.
        want = c < 0x20 || c == 0x7F ? "" : std::string(1, (char)c);
    } else {
        // Not in code page 437: nothing, or at most a look-alike in the
        // upper half; never a control code or plain ASCII.
        if (b.empty() || (b.size() == 1 && (unsigned char)b[0] >= 0x80))
            return;
        fail("character CP437 lacks", code, b, "nothing or a byte 80..ff");
    }
    if (b != want)
        fail("character", code, b, hex(want).c_str());
}

void check_alt(unsigned code)
{
    std::string b = host::dos_alt_bytes(code);
    shape("Alt key", code, b);
    static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    unsigned c = code >= 'A' && code <= 'Z' ? code + 32 : code;
    std::string want;
    for (int i = 0; i < (int)sizeof rows - 1; i++)
        if (rows[i] && (unsigned char)rows[i] == c)
            want = std::string(1, '\0') + (char)(16 + i);
    if (c >= '1' && c <= '9')
        want = std::string(1, '\0') + (char)(120 + c - '1');
    if (c == '0')
        want = std::string(1, '\0') + (char)129;
    if (b != want)
        fail("Alt key", code, b, hex(want).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The whole table once, before any random input.
    for (unsigned k = 0; k < 0x2000; k++)
        check_function_key(k);
    for (unsigned c = 0; c < 0x30000; c++)
        check_char(c);
    for (unsigned c = 0; c < 0x200; c++)
        check_alt(c);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i + 5 <= size; i += 5) {
        unsigned code = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 | (unsigned)data[i + 4] << 24;
        if (data[i] & 2)
            check_alt(code);
        else if (data[i] & 1)
            check_function_key(code);
        else
            check_char(code);
    }
    return 0;
}
