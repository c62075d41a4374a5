// Code page 437 as Unicode, for everything that shows the screen outside
// the PC's own video hardware (the terminal, screen dumps).
#ifndef LOMSAP_CP437_H
#define LOMSAP_CP437_H

// The Unicode character of each CP437 code: box drawing, letters, and the
// glyphs for 1..31 and 127, so no code reaches a terminal as a control
// byte. Code 0 is a blank.
extern const unsigned short cp437_unicode[256];

// Writes u (below 0x10000) as UTF-8 into out (room for 3); returns the length.
int utf8_encode(unsigned u, char *out);

#endif
