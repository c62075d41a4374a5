// What each backend provides under the shared console and text-stream code:
// the text video cells and hardware cursor, and raw byte I/O on files.
// Everything else of platform.h (keyboard, commands, directory search,
// removal and rename) the backend implements directly.
#ifndef LOMSAP_BACKEND_H
#define LOMSAP_BACKEND_H

// Text video memory: 80 x 25 cells, column and row from 0. A cell is the
// CP437 code in its low byte and the attribute (background << 4 | text
// colour) in its high byte, as in the PC's video memory. host: video.cpp
// (a store of cells, which termdraw.cpp puts on the terminal); DOS:
// video.cpp.
void vid_put(int col, int row, unsigned short cell);
unsigned short vid_get(int col, int row);
// n characters of text into the cells from (col, row) on, within the row,
// all in attribute attr (in the high byte, as in a cell).
void vid_text(int col, int row, const char *text, int n, unsigned short attr);
void vid_cursor_pos(int col, int row);
void vid_cursor_shape(int shown);

// Raw files (host: files.cpp; DOS: files.cpp). raw_open gives a handle of
// 0 or more, or minus the DOS error code (2 not found, 3 path not found, 5
// access denied, 80 file exists).
// RAW_READ opens a file for reading; RAW_CREATE_NEW creates one for
// writing, only where no entry of that name stands.
enum { RAW_READ, RAW_CREATE_NEW };
int raw_open(const char *path, int how);
// Bytes read, 0 at the end of the file, below 0 on an error.
int raw_read(int h, char *buf, int n);
// Bytes written; fewer than n (a full disk) or below 0 is a failure.
int raw_write(int h, const char *buf, int n);
// 0, or below 0 when the close failed.
int raw_close(int h);

// Shared by the backends (tty.cpp): writes text at the console cursor as
// the BIOS teletype does for a child program, keeping each cell's
// attribute. The host's built-in command interpreter prints through it.
void tty_teletype(const char *text);
// Set for a run without the screen (DOS: args.cpp): the console then draws
// nothing and leaves the cursor where it is.
extern char tty_off;

#endif
