// Terminal keys to DOS bytes: the decoded key as ncursesw gives it (a
// character, or a KEY_* code) against the bytes DOS direct console input
// gives for the same key.
#define NCURSES_NOMACROS
#include "platform/host/keytable.h"
#include "platform/host/term.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string hex(const std::string &s)
{
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        h += b;
    }
    return h.empty() ? "(none)" : h;
}

std::string ext(unsigned char scan) { return std::string(1, '\0') + (char)scan; }

struct Case {
    const char *name;
    bool function_key;
    unsigned code;
    std::string bytes;
};

TEST(KeyTable, TerminalKeysGiveTheirDosBytes)
{
    const Case cases[] = {
        {"Tab", false, '\t', "\t"},
        {"Enter as CR", false, '\r', "\r"},
        {"Enter as LF", false, '\n', "\r"},
        {"keypad Enter", true, (unsigned)KEY_ENTER, "\r"},
        {"Esc", false, 27, "\x1b"},
        {"Backspace as BS", false, '\b', "\b"},
        {"Backspace as DEL", false, 127, "\b"},
        {"backspace key", true, (unsigned)KEY_BACKSPACE, "\b"},
        {"letter", false, 'a', "a"},
        {"capital", false, 'Z', "Z"},
        {"digit", false, '7', "7"},
        {"blank", false, ' ', " "},
        {"backslash", false, '\\', "\\"},
        {"tilde", false, '~', "~"},
        {"C cedilla", false, 0x00C7, "\x80"},
        {"u umlaut", false, 0x00FC, "\x81"},
        {"o umlaut", false, 0x00F6, "\x94"},
        {"nbsp", false, 0x00A0, "\xff"},
        {"box drawing typed", false, 0x2550, "\xcd"},
        {"Turkish dotless i (not in CP437)", false, 0x0131, ""},
        {"euro (not in CP437)", false, 0x20AC, ""},
        {"C1 control", false, 0x85, ""},
        {"NUL", false, 0, ""},
        {"Ctrl-A", false, 1, "\x01"},
        {"F1", true, (unsigned)KEY_F(1), ext(59)},
        {"F2", true, (unsigned)KEY_F(2), ext(60)},
        {"F5", true, (unsigned)KEY_F(5), ext(63)},
        {"F8", true, (unsigned)KEY_F(8), ext(66)},
        {"F9", true, (unsigned)KEY_F(9), ext(67)},
        {"F10", true, (unsigned)KEY_F(10), ext(68)},
        {"Home", true, (unsigned)KEY_HOME, ext(71)},
        {"Up", true, (unsigned)KEY_UP, ext(72)},
        {"PgUp", true, (unsigned)KEY_PPAGE, ext(73)},
        {"Left", true, (unsigned)KEY_LEFT, ext(75)},
        {"Right", true, (unsigned)KEY_RIGHT, ext(77)},
        {"End", true, (unsigned)KEY_END, ext(79)},
        {"Down", true, (unsigned)KEY_DOWN, ext(80)},
        {"PgDn", true, (unsigned)KEY_NPAGE, ext(81)},
        {"Insert", true, (unsigned)KEY_IC, ext(82)},
        {"Delete", true, (unsigned)KEY_DC, ext(83)},
        {"keypad Home", true, (unsigned)KEY_A1, ext(71)},
        {"keypad End", true, (unsigned)KEY_C1, ext(79)},
        {"Shift-Tab", true, (unsigned)KEY_BTAB, ext(15)},
        {"resize is no key", true, (unsigned)KEY_RESIZE, ""},
        {"mouse is no key", true, (unsigned)KEY_MOUSE, ""},
        {"F20 has no DOS key", true, (unsigned)KEY_F(20), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(c.bytes), hex(host::dos_key_bytes(c.function_key, c.code)))
            << c.name << " (" << (c.function_key ? "key code " : "character ") << c.code << ")";
}

TEST(KeyTable, AltWithLetterOrDigitGivesItsScanCode)
{
    const struct {
        unsigned code;
        std::string bytes;
    } cases[] = {
        {'a', ext(30)}, {'A', ext(30)}, {'q', ext(16)}, {'m', ext(50)},
        {'z', ext(44)}, {'x', ext(45)}, {'1', ext(120)}, {'9', ext(128)},
        {'0', ext(129)}, {'-', ""}, {'.', ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(c.bytes), hex(host::dos_alt_bytes(c.code))) << "Alt-" << (char)c.code;
}

} // namespace

// What ncurses leaves undecoded, as the bytes a terminal sends: Esc alone,
// Alt with a key, and escape sequences ncurses did not know, which are
// dropped whole instead of arriving as typed characters.
TEST(TermDecode, EscAltAndUnknownSequences)
{
    struct Case {
        const char *name;
        std::string in, want;
    } const cases[] = {
        {"Esc alone", "\x1b", "\x1b"},
        {"Esc twice", "\x1b\x1b", "\x1b\x1b"},
        {"Esc then Enter", "\x1b\r", "\x1b\r"},
        {"Esc then a blank", "\x1b ", "\x1b "},
        {"Alt-x", "\x1bx", host::dos_alt_bytes('x')},
        {"Alt-5 then a", "\x1b" "5a", host::dos_alt_bytes('5') + "a"},
        {"unknown CSI", "\x1b[1;5Z", ""},
        {"unknown CSI between keys", "a\x1b[200~b", "ab"},
        {"unknown SS3", "\x1bOz" "c", "c"},
        {"CSI cut short", "\x1b[12", ""},
        {"SS3 cut short", "\x1bO", ""},
        {"plain text", "KUR\t", "KUR\t"},
        // Sequences the terminal's description may lack.
        {"keypad Enter (screen, tmux)", "\x1bOM", "\r"},
        {"keypad digits and signs", "\x1bOq\x1bOk\x1bOn", "1+."},
        {"Up without application cursor keys", "\x1b[A", ext(72)},
        {"Down, Right, Left", "\x1b[B\x1b[C\x1b[D", ext(80) + ext(77) + ext(75)},
        {"Up in application mode", "\x1bOA", ext(72)},
        {"Home and End", "\x1b[H\x1bOF", ext(71) + ext(79)},
        {"F1 and F4", "\x1bOP\x1bOS", ext(59) + ext(62)},
        {"Up with a modifier: unknown", "\x1b[1;5A", ""},
    };
    for (const Case &c : cases) {
        std::vector<host::TermEvent> ev;
        for (unsigned char b : c.in)
            ev.push_back({false, b});
        EXPECT_EQ(hex(c.want), hex(host::term_decode(ev.data(), ev.size()))) << c.name;
    }
    // Keys ncurses decoded pass through the key table; a resize gives nothing.
    const host::TermEvent keys[] = {{true, KEY_RESIZE}, {true, KEY_F(8)}, {false, 27}, {true, KEY_UP}};
    EXPECT_EQ(hex(ext(66) + "\x1b" + ext(72)), hex(host::term_decode(keys, 4)));
}
