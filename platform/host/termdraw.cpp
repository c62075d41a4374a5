// Drawing the cell store onto the terminal through ncursesw.
//
// The renderer keeps a shadow of the cells the terminal shows and hands
// ncurses only the cells that changed since, so a poll for a key that finds
// the screen unchanged costs a comparison and sends nothing. Every CP437 code
// goes out as its Unicode character, so no cell byte ever reaches the
// terminal as a control byte.
#define NCURSES_NOMACROS
#include "term.h"
#include "keys.h"
#include "screen.h"

#include <curses.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>

namespace host {

bool term_too_small = false;

namespace {

// The shadow: the cells as last drawn; the terminal shows visible() of each.
unsigned short last_cells[25][80];
bool shadow_valid = false;    // false: the terminal shows something else
int shown_cursor = -1;        // cursor visibility as last set (-1 unknown)
int shown_col = -1, shown_row = -1;
int colours = 0;              // colours in use: 0, 8 or 16
short pair_of[16][8];         // colour pair of (fg, bg), 0 while not made
short next_pair = 1;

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

} // namespace

// Too small: the whole terminal gets a message instead of a cut-off screen.
// Big enough again: the next refresh draws the screen whole.
void term_check_size()
{
    term_too_small = LINES < 25 || COLS < 80;
    shadow_valid = false;
    werase(stdscr);
    if (term_too_small) {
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

void term_draw_start(int colors)
{
    colours = colors;
    std::memset(pair_of, 0, sizeof pair_of);
    next_pair = 1;
    shown_cursor = -1;
}

// When the terminal was last brought up to date (CLOCK_MONOTONIC, ns).
static long long last_refresh_ns;

static long long now_ns()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// An install copies thousands of small files a second, faster than any
// screen shows frames (60 a second) or a person reads names: drawn for each
// file, row 24 would cost a write to the terminal each, and a slow terminal
// (a remote one) would hold the copies up. So while the program works the
// terminal is brought up to date once 10 ms have passed since it last was
// (every frame of a 60 or 100 Hz screen then shows the line of the file
// copied last), and only when it has taken the bytes it was sent before.
// Where each copy takes longer than that, each file's line is drawn as its
// copy ends, as it always was. The flush after the copies and the next key
// poll show the last file's line whatever the time.
void term_refresh_paced()
{
    if (!term_active || term_too_small)
        return;
    if (now_ns() - last_refresh_ns < 10000000LL)
        return;
    int queued = 0;
    if (ioctl(term_out_fd, TIOCOUTQ, &queued) == 0 && queued > 0)
        return;
    term_refresh();
}

void term_refresh()
{
    if (!term_active || term_too_small)
        return;
    last_refresh_ns = now_ns();
    bool changed = false;
    if (!shadow_valid || std::memcmp(last_cells, cells, sizeof last_cells) != 0) {
        for (int r = 0; r < 25; r++)
            for (int c = 0; c < 80; c++) {
                if (shadow_valid && visible(last_cells[r][c]) == visible(cells[r][c]))
                    continue;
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

} // namespace host
