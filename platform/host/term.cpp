// Owning the terminal: taking it with ncursesw in the modes the program
// needs, and giving it back as it was found on every way of ending,
// signals and crashes included.
#define NCURSES_NOMACROS
#include "term.h"
#include "keys.h"
#include "screen.h"

#include <curses.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace host {

bool term_active = false;     // ncurses owns the terminal
int term_out_fd = -1;

namespace {

SCREEN *screen = nullptr;
FILE *out = nullptr;

// What the signal handlers write to give the terminal back: the terminal's
// own strings for normal attributes, colours, cursor and keypad, and for
// leaving the alternate screen, found once at start; and the terminal modes
// as they were before ncurses changed them.
char restore_seq[256];
size_t restore_len = 0;
struct termios saved_modes;
bool have_saved_modes = false;

// Whatever state the program is in: give the terminal back. Only calls that
// are safe in a signal handler.
void restore_raw()
{
    if (term_out_fd >= 0 && restore_len) {
        ssize_t n = write(term_out_fd, restore_seq, restore_len);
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
    if (term_active) {
        endwin();
        term_active = false;
    }
}

bool utf8_locale()
{
    const char *cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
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
            std::fprintf(stderr, "lomsap: no terminal to draw on: standard output is no terminal, "
                         "and /dev/tty cannot be opened: %s\n", std::strerror(errno));
            std::exit(1);
        }
    }
    term_out_fd = fileno(out);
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
    // An update is never broken off for keys typed meanwhile: ncurses would
    // otherwise poll the keyboard, and write out what it holds, before each
    // line it draws (two writes and two polls for a row of the install).
    // The program reads the keys itself, and its updates are small.
    typeahead(-1);
    term_active = true;
    std::atexit(at_exit);

    add_restore("sgr0");
    add_restore("op");
    add_restore("cnorm");
    add_restore("rmkx");
    add_restore("rmcup");

    for (int sig : end_signals)
        signal(sig, on_signal);

    // Keys one at a time as they are typed, not echoed, Enter as CR (DOS
    // gives 13 for it), and Ctrl-C still a signal; the screen not flushed
    // when it comes.
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Function and cursor keys decoded by ncurses, all eight bits of a
    // character passed on, and reads that never wait (the key wait sleeps
    // in ppoll instead).
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    wtimeout(stdscr, 0);
    // The terminal's colours: 16, 8, or none.
    int colours = 0;
    if (has_colors() && start_color() == OK)
        colours = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
    // Pair 0 in the terminal's own colours lets ncurses clear the screen
    // with the terminal's clear instead of a screenful of blanks in white
    // on black, which the first screen then paints over once more. Every
    // cell of the program's screens has a pair of its own.
    if (colours)
        use_default_colors();
    term_draw_start(colours);
    // The first paint is the program's own first screen, made by the first
    // refresh: the cell store is still empty here.
    term_check_size();
}

void term_stop()
{
    if (!term_active)
        return;
    term_refresh();
    for (int sig : end_signals)
        signal(sig, SIG_DFL);
    endwin();
    delscreen(screen);
    screen = nullptr;
    term_active = false;
    if (out && out != stdout)
        std::fclose(out);
    out = nullptr;
    term_out_fd = -1;
}

} // namespace host
