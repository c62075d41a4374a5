// What each backend provides under the shared console and text-stream code:
// the text video cells and hardware cursor, and raw byte I/O on files.
// platform.h's files, commands and directory search the backend carries out
// under the disk_ names below, the shared layer routing to them.
#ifndef LOMSAP_BACKEND_H
#define LOMSAP_BACKEND_H

#include "platform.h"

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

// Raw files (calls.cpp: in a dry run on its picture of the drive,
// deneme.cpp, else on the backend's disk_open to disk_close). raw_open gives a handle of
// 0 or more, or minus the DOS error code (2 not found, 3 path not found, 5
// access denied, 80 file exists).
// RAW_READ opens a file for reading; RAW_CREATE_NEW creates one for
// writing, only where no entry of that name stands.
enum { RAW_READ, RAW_CREATE_NEW };
int raw_open(const char *path, int how);
// Bytes read, 0 at the end of the file, below 0 on an error.
int raw_read(int h, char *buf, int n);
// Bytes written; fewer than n (a full disk) or below 0 (any other
// error) is a failure.
int raw_write(int h, const char *buf, int n);
// 0, or below 0 when the close failed: RAW_DOLU (below every DOS error
// code) when it was a write held back until then that found the disk full.
enum { RAW_DOLU = -0x1000 };
int raw_close(int h);

// ---- The real drive: what each backend does on the disk ---------------------
// The raw file calls above and platform.h's file, command and search calls
// as the backend carries them out on the disk itself; the shared layer
// (calls.cpp) implements the platform's names on top of them.
int disk_open(const char *path, int how);
int disk_read(int h, char *buf, int n);
// For the dry run's diff: moves the read position of a read handle to byte
// at of its file (0, or below 0 on an error), and the size of the file of
// a read handle (which may move its position).
int disk_seek(int h, unsigned long at);
unsigned long disk_boy(int h);
int disk_write(int h, const char *buf, int n);
int disk_close(int h);
int disk_remove(const char *path);
int disk_rename(const char *from, const char *to);
int disk_commit(const char *yeni, const char *dosya, const char *ren);
void disk_copy_leftovers_remove();     // host only (DOS has none)
int disk_exists(const char *path);
int disk_same(const char *a, const char *b);
int disk_command(const char *line);
// DOS: runs "md DIR" or "copy[/y] SOURCE DIR" itself (dos/kendi.cpp): 0, or
// the DOS error code it failed with.
int kendi_komut(const char *line);
// host: what the last command did (platform.h's dos_command_result).
int disk_command_result();
int disk_findfirst(const char *pattern, int attr, dos_find *f);
int disk_findnext(dos_find *f);
int disk_find_stands(const dos_find *f);   // host only (platform.h's dos_find_stands)
// The directory entry of the file path, as a search of its name finds it;
// 0, or DOSERR_NO_MORE_FILES where there is no such file.
int disk_entry(const char *path, dos_find *f);

// What stands under a path on the disk and whether it could be changed,
// asked without changing anything: one kind, and the bits after it.
enum {
    DISK_YOK,            // no entry of the name (its directory is there)
    DISK_YOLSUZ,         // its directory is not there
    DISK_DOSYA,          // a file that can be opened
    DISK_DIZIN,          // a directory
    DISK_DIGER,          // anything else: a FIFO, device, a link that leads nowhere
    DISK_TUR = 7,
    DISK_SALT = 8,       // the entry is read-only: not written, removed or replaced
    DISK_BAG = 16,       // the name is a link: it can go as a name
    DISK_KORUNUR = 32,   // its directory takes no change (write-protected, a read-only mount)
    DISK_OKUNMAZ = 64,   // a file this process may not read
    DISK_SABIT = 128     // the name cannot go, be renamed or be replaced (immutable, a mount point, ...)
};
int disk_durum(const char *path);
// The free bytes of the disk that holds path, and the block in which files
// take its space; 0 when it cannot be told.
unsigned long disk_bos(const char *path, unsigned long *blok);
// host: the text of the link path into out (n bytes), its length; 0 when
// path is no link.
int disk_bag(const char *path, char *out, int n);
// host: the space a new directory of drive C takes (blok its block), and
// in *belki the part of disk_bos's bytes that the drive may not give.
unsigned long disk_yer_ek(unsigned long blok, unsigned long *belki);
// For the dry run's diff: the path of a file of drive C as the drive names
// it, from its root with '/' between the names ("NET/SYSTEM.INI"), into out
// (n bytes), or 0 when there is none yet (the dry run then makes it of the
// DOS path; DOS, which names its files so, always).
int disk_adi(const char *path, char *out, int n);

// ---- The dry run's storage ---------------------------------------------------
// Memory for the dry run's bookkeeping: n bytes at the result. Asked once,
// when the dry run starts; where there is none, the dry run does not.
char *deneme_bellek(unsigned long *n);
// The store of the bytes the dry run would write, from 0 up: n bytes to or
// from offset at. n, or below 0 when the store cannot hold or give them.
int deneme_sakla(unsigned long at, const char *buf, int n);
int deneme_getir(unsigned long at, char *buf, int n);
// The dry run cannot go on (its memory or store is full): a prediction
// made without what it could not keep would be false. Says so and ends
// the program with status 1.
[[noreturn]] void deneme_yetmez();
// Writes n bytes to the program's own standard output (the report).
void rapor_yaz(const char *text, int n);

// Shared by the backends (tty.cpp): writes text at the console cursor as
// the BIOS teletype does for a child program, keeping each cell's
// attribute. The host's built-in command interpreter prints through it.
void tty_teletype(const char *text);
// Set for a run without the screen (DOS: args.cpp): the console then draws
// nothing and leaves the cursor where it is.
extern char tty_off;


#endif
