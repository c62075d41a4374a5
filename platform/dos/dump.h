// Test build only (LOMSAP_SCREEN_DUMP): once redirected standard input is
// used up, the screen is written to SCREEN.DMP in the current directory in
// the host build's dump format (25 UTF-8 rows, an empty line, 25 rows of
// attributes in hex, "cursor X Y shown|hidden") before the program ends
// (keys.cpp).
#ifndef LOMSAP_DOS_DUMP_H
#define LOMSAP_DOS_DUMP_H

void dump_screen();

#endif
