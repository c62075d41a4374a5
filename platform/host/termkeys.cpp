// Keys from the terminal. ncursesw decodes the keys it knows; what is left
// (Esc alone, Alt with a key, sequences it did not know) is decoded here by
// a plain function over what was read, so that it can be tested with byte
// strings.
#define NCURSES_NOMACROS
#include "term.h"
#include "keys.h"
#include "keytable.h"

#include <curses.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <vector>

namespace host {

namespace {

// Sequences the terminal's description may not name: the cursor keys in
// the mode the program did not ask for (a terminal that ignores the switch
// to application cursor keys sends ESC [ A, one that keeps it ESC O A),
// Home and End, F1 to F4, and the keypad in application mode (ESC O M is
// its Enter, which screen and tmux descriptions lack). The ncurses key, or
// the character, that each stands for; 0 for none.
struct Seq {
    char intro, final;
    int key;           // an ncurses KEY_* code, or 0
    char ch;           // else the character
};

const Seq sequences[] = {
    {'[', 'A', KEY_UP, 0}, {'[', 'B', KEY_DOWN, 0}, {'[', 'C', KEY_RIGHT, 0}, {'[', 'D', KEY_LEFT, 0},
    {'[', 'H', KEY_HOME, 0}, {'[', 'F', KEY_END, 0},
    {'O', 'A', KEY_UP, 0}, {'O', 'B', KEY_DOWN, 0}, {'O', 'C', KEY_RIGHT, 0}, {'O', 'D', KEY_LEFT, 0},
    {'O', 'H', KEY_HOME, 0}, {'O', 'F', KEY_END, 0},
    {'O', 'P', KEY_F(1), 0}, {'O', 'Q', KEY_F(2), 0}, {'O', 'R', KEY_F(3), 0}, {'O', 'S', KEY_F(4), 0},
    {'O', 'M', 0, '\r'}, {'O', 'j', 0, '*'}, {'O', 'k', 0, '+'}, {'O', 'm', 0, '-'}, {'O', 'n', 0, '.'},
    {'O', 'o', 0, '/'}, {'O', 'p', 0, '0'}, {'O', 'q', 0, '1'}, {'O', 'r', 0, '2'}, {'O', 's', 0, '3'},
    {'O', 't', 0, '4'}, {'O', 'u', 0, '5'}, {'O', 'v', 0, '6'}, {'O', 'w', 0, '7'}, {'O', 'x', 0, '8'},
    {'O', 'y', 0, '9'},
};

// The DOS bytes of ESC intro final with nothing between, or "" when it is
// no key we know.
std::string known_sequence(unsigned intro, unsigned final)
{
    for (const Seq &q : sequences)
        if ((unsigned)q.intro == intro && (unsigned)(unsigned char)q.final == final)
            return q.key ? dos_key_bytes(true, (unsigned)q.key) : std::string(1, q.ch);
    return "";
}

} // namespace

std::string term_decode(const TermEvent *ev, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        const TermEvent &e = ev[i];
        if (e.function_key && e.code == KEY_RESIZE)
            continue;                    // the caller has seen it
        if (e.function_key || e.code != 27) {
            out += dos_key_bytes(e.function_key, e.code);
            continue;
        }
        // A terminal sends Alt with a key as Esc and the key at once; Esc
        // pressed alone has nothing behind it once ncurses' escape delay
        // has passed.
        if (i + 1 < n && !ev[i + 1].function_key) {
            unsigned next = ev[i + 1].code;
            if (next == '[' || next == 'O') {
                // A sequence that ncurses did not know: a key of the table
                // above, else dropped, so that an unknown key does not
                // arrive as typed characters.
                size_t first = i + 2;
                i = first;
                if (next == '[')
                    while (i < n && !(ev[i].code >= 0x40 && ev[i].code <= 0x7E))
                        i++;
                if (i == first && i < n && !ev[i].function_key)
                    out += known_sequence(next, ev[i].code);
                continue;
            }
            if (next > 0x20 && next < 0x7F) {
                out += dos_alt_bytes(next);
                i++;
                continue;
            }
        }
        out += '\x1b';
    }
    return out;
}

void term_poll_keys()
{
    if (!term_active)
        return;
    // Sleeps in ppoll() until there is something to report: a byte of
    // input, or a signal (a resize, which ncurses then reports as a key).
    // ncurses keeps no bytes of its own between calls (each call below reads
    // until it has none left), so the terminal's input is the only place a
    // key can wait. SIGWINCH is held back from the size check until the
    // sleep begins: one that came before is seen by the check, one that
    // comes after ends the sleep.
    sigset_t winch, old;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &old);
    struct winsize ws;
    bool resized = ioctl(term_out_fd, TIOCGWINSZ, &ws) == 0 && (ws.ws_row != LINES || ws.ws_col != COLS);
    if (!resized) {
        struct pollfd p = {0, POLLIN, 0};
        ppoll(&p, 1, nullptr, &old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    wtimeout(stdscr, 0);
    // Everything the terminal has sent by now, then decoded in one go.
    std::vector<TermEvent> ev;
    bool resized_now = false;
    wint_t c;
    int kind;
    while ((kind = wget_wch(stdscr, &c)) != ERR) {
        ev.push_back({kind == KEY_CODE_YES, (unsigned)c});
        resized_now |= kind == KEY_CODE_YES && c == KEY_RESIZE;
    }
    if (resized_now) {
        term_check_size();
        term_refresh();
    }
    // No key acts on a screen the user cannot see; Ctrl-C still ends the
    // program, as a signal.
    if (term_too_small)
        return;
    for (char b : term_decode(ev.data(), ev.size()))
        keyq.push_back((unsigned char)b);
}

} // namespace host
