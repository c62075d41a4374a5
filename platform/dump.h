// The screen dump, one format for both builds: 25 rows of text (UTF-8), an
// empty line, 25 rows of attribute bytes in hex, and "cursor X Y shown" or
// "cursor X Y hidden" (column and row from 1).
#ifndef LOMSAP_SCREEN_DUMP_H
#define LOMSAP_SCREEN_DUMP_H

// Formats the backend's cells and the given cursor, handing each line (with
// its line feed) to out.
void screen_dump_lines(void (*out)(const char *line, int n), int col, int row, int shown);

#endif
