// The terminal: renderer of the cell store through ncursesw and decoder of
// its keys.
//
// The renderer keeps a shadow of the cells the terminal shows and hands
// ncurses only the cells that changed since, so a poll for a key that finds
// the screen unchanged costs a comparison and sends nothing. Every CP437 code
// goes out as its Unicode character, so no cell byte ever reaches the
// terminal as a control byte.
#define NCURSES_NOMACROS
#include "term.h"
#include "host.h"
#include "keytable.h"

#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

bool active = false;          // ncurses owns the terminal
SCREEN *screen = nullptr;
FILE *out = nullptr;
int out_fd = -1;

unsigned short shadow[25][80]; // visible() of each cell the terminal shows
unsigned short last_cells[25][80]; // the cells as the shadow was last made from
bool shadow_valid = false;    // false: the terminal shows something else
int shown_cursor = -1;        // cursor visibility as last set (-1 unknown)
int shown_col = -1, shown_row = -1;
bool too_small = false;
int colours = 0;              // colours in use: 0, 8 or 16
short pair_of[16][8];         // colour pair of (fg, bg), 0 while not made
short next_pair = 1;

// What the signal handlers write to give the terminal back: the terminal's
// own strings for normal attributes, colours, cursor and keypad, and for
// leaving the alternate screen, found once at start; and the terminal modes
// as they were before ncurses changed them.
char restore_seq[256];
size_t restore_len = 0;
struct termios saved_modes;
bool have_saved_modes = false;

const short pc_to_curses[8] = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

} // namespace

TermColor term_color(unsigned char attr, int colors)
{
    int fg = attr & 15, bg = (attr >> 4) & 7;
    TermColor t;
    if (colors < 8) {
        t.fg = t.bg = -1;
        t.bold = (fg & 8) != 0;
        t.reverse = bg == 7;
        return t;
    }
    t.bg = pc_to_curses[bg];
    t.reverse = false;
    if (colors >= 16) {
        t.fg = (short)(pc_to_curses[fg & 7] + (fg & 8));
        t.bold = false;
    } else {
        t.fg = pc_to_curses[fg & 7];
        t.bold = (fg & 8) != 0;
    }
    return t;
}

namespace {

// The colour pair for fg on bg, made on first use; pair 0 (the terminal's
// defaults) when the terminal has no pair left.
short pair_for(short fg, short bg)
{
    short &p = pair_of[fg][bg];
    if (p == 0 && next_pair < COLOR_PAIRS) {
        if (init_pair(next_pair, fg, bg) == OK)
            p = next_pair++;
    }
    return p;
}

// What a cell looks like: a blank shows only its background, so blanks that
// differ only in their text colour (as a screen cleared in another text
// colour leaves them) look the same and are not sent again.
unsigned short visible(unsigned short cell)
{
    unsigned char code = (unsigned char)(cell & 0xFF);
    if (code == 0 || code == 0x20 || code == 0xFF)
        return (unsigned short)(0x20 | ((cell & 0x7000) | 0x0700));
    return cell;
}

void draw_cell(int row, int col, unsigned short cell)
{
    wchar_t wc[2] = {(wchar_t)cp437_to_unicode((unsigned char)(cell & 0xFF)), 0};
    TermColor t = term_color((unsigned char)(cell >> 8), colours);
    attr_t a = A_NORMAL;
    if (t.bold)
        a |= A_BOLD;
    if (t.reverse)
        a |= A_REVERSE;
    short pair = colours ? pair_for(t.fg, t.bg) : 0;
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &cc);
}

void set_cursor(int on)
{
    if (on != shown_cursor) {
        curs_set(on);
        shown_cursor = on;
    }
}

// Checks the terminal's size. Too small: the whole terminal gets a message
// instead of a cut-off screen. Big enough again: the next refresh draws the
// screen whole.
void check_size()
{
    too_small = LINES < 25 || COLS < 80;
    shadow_valid = false;
    werase(stdscr);
    if (too_small) {
        // Keys not yet read were meant for a screen the user no longer sees.
        keyq.clear();
        char line[128];
        std::snprintf(line, sizeof line, "This terminal is %dx%d.", COLS, LINES);
        const char *text[] = {"lomsap needs a terminal of", "at least 80 columns and 25 rows.",
                              line, "Please make it larger."};
        for (int i = 0; i < 4 && i < LINES; i++)
            mvwaddnstr(stdscr, i, 0, text[i], COLS);
        set_cursor(0);
        leaveok(stdscr, TRUE);
        wnoutrefresh(stdscr);
        doupdate();
    } else {
        clearok(curscr, TRUE);     // the next update repaints every cell
    }
}

// Whatever state the program is in: give the terminal back. Only calls that
// are safe in a signal handler.
void restore_raw()
{
    if (out_fd >= 0 && restore_len) {
        ssize_t n = write(out_fd, restore_seq, restore_len);
        (void)n;
    }
    if (have_saved_modes)
        tcsetattr(0, TCSANOW, &saved_modes);
}

// Every signal whose default action ends the program and that can be
// caught: asked to (SIGTERM, SIGHUP, SIGINT, SIGQUIT), by a crash, or by a
// signal nobody meant for us. SIGPIPE and SIGXFSZ are ignored instead
// (platform_start), so that the write fails and the old file is kept.
const int end_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                           SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP,
                           SIGIO,
#ifdef SIGPWR
                           SIGPWR,
#endif
#ifdef SIGSTKFLT
                           SIGSTKFLT,
#endif
};

void on_signal(int sig)
{
    restore_raw();
    // Ends with the signal's own action (termination, core dump), so the
    // parent sees how the program ended.
    signal(sig, SIG_DFL);
    raise(sig);
}

// Appends a terminal string without its "$<n>" padding marks.
void add_restore(const char *cap)
{
    char *s = tigetstr(cap);
    if (s == nullptr || s == (char *)-1)
        return;
    for (; *s; s++) {
        if (s[0] == '$' && s[1] == '<') {
            const char *e = std::strchr(s, '>');
            if (e) {
                s = (char *)e;
                continue;
            }
        }
        if (restore_len + 1 < sizeof restore_seq)
            restore_seq[restore_len++] = *s;
    }
}

void at_exit()
{
    if (active) {
        endwin();
        active = false;
    }
}

bool utf8_locale()
{
    const char *cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

void push(const std::string &bytes)
{
    for (char b : bytes)
        keyq.push_back((unsigned char)b);
}

// The rest of an escape sequence that ncurses did not know: dropped, so that
// an unknown key does not arrive as a string of typed characters.
void drop_sequence(wint_t intro)
{
    wint_t c;
    if (intro == 'O') {
        wget_wch(stdscr, &c);
        return;
    }
    while (wget_wch(stdscr, &c) != ERR)
        if (c >= 0x40 && c <= 0x7E)
            return;
}

void handle_key(int kind, wint_t c)
{
    if (kind == KEY_CODE_YES && c == KEY_RESIZE) {
        check_size();
        term_refresh();
        return;
    }
    // No key acts on a screen the user cannot see; Ctrl-C still ends the
    // program, as a signal.
    if (too_small)
        return;
    if (kind == OK && c == 27) {
        // A terminal sends Alt with a key as Esc and the key at once; Esc
        // pressed alone has nothing behind it once ncurses' escape delay
        // has passed.
        wint_t next;
        int k = wget_wch(stdscr, &next);
        if (k == OK && (next == '[' || next == 'O')) {
            drop_sequence(next);
            return;
        }
        if (k == OK && next > 0x20 && next < 0x7F) {
            push(dos_alt_bytes(next));
            return;
        }
        keyq.push_back(27);
        if (k != ERR)
            handle_key(k, next);
        return;
    }
    push(dos_key_bytes(kind == KEY_CODE_YES, c));
}

} // namespace

void term_start()
{
    // Box drawing and the CP437 glyphs need a UTF-8 locale; ncursesw encodes
    // for the locale's character set.
    std::setlocale(LC_CTYPE, "");
    if (!utf8_locale())
        std::setlocale(LC_CTYPE, "C.UTF-8");

    out = stdout;
    if (!isatty(1)) {
        out = std::fopen("/dev/tty", "w");
        if (!out) {
            std::fputs("lomsap: no terminal to draw on\n", stderr);
            std::exit(1);
        }
    }
    out_fd = fileno(out);
    have_saved_modes = tcgetattr(0, &saved_modes) == 0;

    screen = newterm(nullptr, out, stdin);
    if (!screen) {
        const char *t = std::getenv("TERM");
        std::fprintf(stderr, "lomsap: cannot use this terminal (TERM=%s)\n", t ? t : "");
        std::exit(1);
    }
    char *cup = tigetstr("cup");
    if (cup == nullptr || cup == (char *)-1) {
        // A terminal that cannot place the cursor cannot show a screen.
        endwin();
        delscreen(screen);
        const char *t = std::getenv("TERM");
        std::fprintf(stderr, "lomsap: this terminal cannot show a full screen (TERM=%s)\n", t ? t : "");
        std::exit(1);
    }
    if (!std::getenv("ESCDELAY"))
        set_escdelay(25);
    active = true;
    std::atexit(at_exit);

    add_restore("sgr0");
    add_restore("op");
    add_restore("cnorm");
    add_restore("rmkx");
    add_restore("rmcup");

    for (int sig : end_signals)
        signal(sig, on_signal);

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    wtimeout(stdscr, 0);
    if (has_colors() && start_color() == OK)
        colours = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    // Pair 0 in the terminal's own colours lets ncurses clear the screen
    // with the terminal's clear instead of a screenful of blanks in white
    // on black, which the first screen then paints over once more. Every
    // cell of the program's screens has a pair of its own.
    if (colours)
        use_default_colors();
    std::memset(pair_of, 0, sizeof pair_of);
    next_pair = 1;
    shown_cursor = -1;
    // The first paint is the program's own first screen, made by the first
    // refresh: the cell store is still empty here.
    check_size();
}

void term_stop()
{
    if (!active)
        return;
    term_refresh();
    for (int sig : end_signals)
        signal(sig, SIG_DFL);
    endwin();
    delscreen(screen);
    screen = nullptr;
    active = false;
    if (out && out != stdout)
        std::fclose(out);
    out = nullptr;
    out_fd = -1;
}

void term_refresh()
{
    if (!active || too_small)
        return;
    bool changed = false;
    if (!shadow_valid || std::memcmp(last_cells, cells, sizeof last_cells) != 0) {
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 80; c++) {
                unsigned short v = visible(cells[r][c]);
                if (shadow_valid && shadow[r][c] == v)
                    continue;
                shadow[r][c] = v;
                // A blank goes out in its own text colour all the same: in a
                // run of text that is the colour around it.
                draw_cell(r, c, cells[r][c]);
                changed = true;
            }
        shadow_valid = true;
        std::memcpy(last_cells, cells, sizeof last_cells);
    }
    if (cursor_shown) {
        if (changed || shown_cursor != 1 || shown_col != cursor_col || shown_row != cursor_row) {
            leaveok(stdscr, FALSE);
            wmove(stdscr, cursor_row, cursor_col);
            shown_col = cursor_col;
            shown_row = cursor_row;
            changed = true;
        }
    } else if (shown_cursor != 0) {
        leaveok(stdscr, TRUE);
        shown_col = shown_row = -1;
    }
    if (changed) {
        wnoutrefresh(stdscr);
        doupdate();
    }
    set_cursor(cursor_shown ? 1 : 0);
}

void term_poll_keys()
{
    if (!active)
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
    bool resized = ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && (ws.ws_row != LINES || ws.ws_col != COLS);
    if (!resized) {
        struct pollfd p = {0, POLLIN, 0};
        ppoll(&p, 1, nullptr, &old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    wtimeout(stdscr, 0);
    wint_t c;
    int kind;
    while ((kind = wget_wch(stdscr, &c)) != ERR)
        handle_key(kind, c);
}

} // namespace host
