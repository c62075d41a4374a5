// The cell store that stands for text video memory (video.cpp), and the
// CP437 glyphs (cp437.cpp).
#ifndef LOMSAP_HOST_SCREEN_H
#define LOMSAP_HOST_SCREEN_H

#include <string>

namespace host {

extern unsigned short cells[25][80];   // CP437 code | attribute << 8
extern int cursor_col, cursor_row;     // from 0
extern bool cursor_shown;

// The CP437 code's Unicode character: box drawing, letters, and the glyphs
// for 1..31 and 127, so no code ever reaches a terminal as a control byte.
// Code 0 is a blank.
char32_t cp437_to_unicode(unsigned char c);
// The CP437 code of a Unicode character, or -1 when CP437 lacks it.
int unicode_to_cp437(char32_t u);
// The screen in the dump format: 25 rows of text (UTF-8), an empty line,
// 25 rows of attribute bytes in hex, and "cursor X Y shown|hidden".
std::string screen_dump();

} // namespace host

#endif
