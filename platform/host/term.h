// The terminal backend, one file per concern: owning the terminal (modes,
// signals: term.cpp), drawing the cell store (termdraw.cpp) and decoding
// its keys (termkeys.cpp), with the pieces they share and tests reach.
#ifndef LOMSAP_TERM_H
#define LOMSAP_TERM_H

#include <cstddef>
#include <string>

namespace host {

// A PC attribute byte in the terminal's colours. fg and bg are curses colour
// numbers; bold stands in for the bright half of the palette on terminals
// with 8 colours; reverse stands in for a light background on terminals
// without colours (fg and bg are then -1).
struct TermColor {
    short fg, bg;
    bool bold, reverse;
};
// colors: how many colours the terminal has (curses' COLORS, 0 for none).
TermColor term_color(unsigned char attr, int colors);

// Takes the terminal: ncursesw on standard input and the terminal's output,
// signal handlers that give the terminal back on any end. Ends the program
// with a message when the terminal cannot be used.
void term_start();
// Shows the last screen and gives the terminal back as it was found.
void term_stop();
// Brings the terminal up to date with the cells (term.cpp); moves decoded
// keys into keyq, sleeping until there is input or a resize or another
// signal to report (termkeys.cpp).
void term_refresh();
void term_poll_keys();
// term_refresh while the program works without waiting for a key (the
// install's commands): at most once a frame, and only when the terminal has
// taken what it was sent before (termdraw.cpp).
void term_refresh_paced();

// What the terminal's reader gave: a character, or (function_key) an
// ncurses KEY_* code.
struct TermEvent {
    bool function_key;
    unsigned code;
};
// The DOS bytes for events read in one go: ncurses' keys through the key
// table, Esc alone as 27, Esc and a key as Alt with it, and the rest of an
// escape sequence ncurses did not know dropped. KEY_RESIZE gives nothing.
std::string term_decode(const TermEvent *ev, size_t n);

// Shared by the terminal's files.
extern bool term_active;       // ncurses owns the terminal
extern int term_out_fd;        // where the terminal's output goes
extern bool term_too_small;    // the "too small" message is up: no key acts
// Checks the terminal's size and shows the message while it is too small.
void term_check_size();
// The drawing starts afresh with this many colours (0, 8 or 16).
void term_draw_start(int colours);

} // namespace host

#endif
