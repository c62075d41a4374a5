// The terminal backend: renderer of the cell store through ncursesw and
// decoder of its keys (term.cpp), with the pieces that tests reach.
#ifndef LOMSAP_TERM_H
#define LOMSAP_TERM_H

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

} // namespace host

#endif
