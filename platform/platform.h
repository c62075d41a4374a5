// The machine as the core sees it: console, keyboard, command interpreter,
// directory search and files. With str.h (the string helpers) it is all of
// the platform that app/, console/ and install/ include. Each backend
// (platform/host/, platform/dos/) provides the low-level half declared in
// backend.h; the teletype rules (tty.cpp) and the DOS text streams
// (textfile.cpp) are written once on top of it.
//
// The build's file lists choose the backend, so each group of calls below
// says where it is carried out: "host:" in platform/host/, "DOS:" in
// platform/dos/, "both:" in platform/ for the two builds. The file,
// command and search calls pass through calls.cpp (both), which hands
// them to the backend's disk_ calls (backend.h), or in a dry run (--dry-run,
// /DENE) to its picture of drive C (deneme.cpp).
#ifndef LOMSAP_PLATFORM_H
#define LOMSAP_PLATFORM_H

// ---- Program start and end -------------------------------------------------
// host: start.cpp (the options: options.cpp); DOS: start.cpp, after the
// entry code (crt0.cpp), the switches: args.cpp.
// A switch the core takes on the command line, as the build's syntax names
// it (the host's option "--install", the DOS switch "KUR"): its name, and
// whether a value goes with it ("--workgroup NAME", "/GRUP:NAME").
struct komut_anahtari {
    const char *ad;
    char degerli;
};
// Takes the machine and reads the command line in the backend's syntax:
// the host its arguments (argc, argv), with options of its own beside the
// core's (--drive-c, --help, ...); DOS the command tail of its PSP (argc
// 0). verilen[i] is then the value given with anahtarlar[i] ("" for a
// switch without one), or 0 where the line does not give it. Ends the
// program where the line asks for the backend's help or version (status 0)
// or breaks its syntax (an unknown word, a missing value: status 2).
void platform_start(int argc, char **argv, const komut_anahtari *anahtarlar, int n,
                    const char **verilen);
// A command line the core refuses: neden says why, in the build's words.
// The backend says it as it says its own syntax errors and ends the
// program with status 2.
[[noreturn]] void komut_hatali(const char *neden);
// The run the command line asks for, once the core took it: without the
// screen (the console then draws nothing), and a dry run (from here on the
// file, command and search calls change nothing on any disk). The host
// checks and takes drive C here, and may end (status 2, or 4 when another
// run holds it).
void platform_run(int ekransiz, int deneme);
// Leaves the machine as it was found (terminal modes); returns the exit
// status. tamam: every step of the run did its work (the host's disk image
// takes a run's changes only then).
int platform_stop(int tamam);

// ---- Console: 80 x 25 cells, 16 colours, code page 437 ---------------------
// both: tty.cpp, over each backend's video cells (backend.h).
// Positions are (column, row), both from 1.
void con_cursor(int shown);        // 0: hidden, 1: normal underline cursor
void con_textcolor(int color);     // 0..15
void con_textbackground(int color);// 0..7 (only the low three bits are kept)
void con_clrscr();                 // blanks every cell in the current colours, cursor to (1, 1)
void con_gotoxy(int x, int y);     // a position off the screen is ignored
void con_write(const char *text);  // teletype output at the cursor
void con_writen(const char *text, int n);

// ---- Keyboard ---------------------------------------------------------------
// host: keys.cpp (the terminal's keys: termkeys.cpp); DOS: keys.cpp.
// DOS function 0Bh: non-zero when a key is waiting.
int kbd_waiting();
// DOS function 06h with DL = FFh: the next byte of input, without waiting or
// echo; an extended key arrives as 0 and then its scan code.
int kbd_read();

// A buffer whose bytes no command needs to find again: each use fills it
// before it reads it, and none is in use while a command runs. The DOS
// build links these past the stack (dos/lomsap.ld): the command gets that
// memory, and the program takes it back, cleared, when the command ends
// (dos/exec.cpp).
#if defined(LOMSAP_DOS)
#define GECICI_VERI __attribute__((section(".gecici")))
#else
#define GECICI_VERI
#endif

// ---- Command interpreter ----------------------------------------------------
// host: command.cpp (md, copy and ren of its own); DOS: exec.cpp (COMSPEC).
// Runs one command line ("md c:\net", "copy/y net\X c:\net", "ren a b") and
// waits for it. Whatever the command prints appears at the cursor. Returns 0
// when the interpreter ran, non-zero when it could not; this says nothing
// about whether the command itself succeeded.
int dos_command(const char *line);
// What the last command did, where the platform can tell it: 0 when it did
// its work, else the DOS error code it failed with (DOSERR_ below: 5 access
// denied, 39 the disk is full, 31 any other failure). The host runs its own
// md, copy and ren and knows (command.cpp), and so does its dry run of
// them (deneme.cpp); on DOS the command runs in a child interpreter whose
// result does not come back: COMMAND_UNKNOWN, and a dry run there tells its
// commands by the picture they leave, as the real run by the disk. Where
// the interpreter cannot be loaded for want of memory, DOS runs md and copy
// itself (dos/kendi.cpp) and knows, as the host.
enum { COMMAND_UNKNOWN = -1 };
#if defined(LOMSAP_DOS)
extern int dos_komut_sonucu;     // exec.cpp
inline int dos_command_result()
{
    return dos_komut_sonucu;
}
#else
int dos_command_result();
#endif

// ---- Directory search -------------------------------------------------------
// host: find.cpp; DOS: find.cpp.
enum {
    DOS_ATTR_READONLY = 0x01,
    DOS_ATTR_HIDDEN = 0x02,
    DOS_ATTR_SYSTEM = 0x04,
    DOS_ATTR_DIR = 0x10,
    DOS_ATTR_ARCHIVE = 0x20
};

struct dos_find {
    char name[13];         // 8.3 name in upper case, terminated
    unsigned char attr;    // attribute byte as DOS reports it
    unsigned long size;    // the entry's size in bytes (0 for a directory)
    unsigned short wtime;  // time and date of its last write, in DOS's
    unsigned short wdate;  // packed form (two seconds, local time); the host
                           // gives size, time and date 0 (no DOS date) for an
                           // entry it lists without its status (find.cpp)
    unsigned char priv[44];// the backend's search state (the DOS DTA)
};

// Find-first: pattern ("C:\*.*", "net\*.*") and search attribute (0: ordinary
// files only; 0x10: directories too). Returns 0 when an entry was found,
// else the DOS error code: 18 (no more files) or 2 when there is none, 3
// when the directory is not there, others when the search itself failed.
int dos_findfirst(const char *pattern, int attr, dos_find *f);
// Find-next on the same record; 0 when another entry was found.
int dos_findnext(dos_find *f);
#if !defined(LOMSAP_DOS)
// Non-zero when the search of f still stands as it was when it gave f's
// entry: its directory's listing the same, not one entry added or gone
// since. A walk taken up again in rounds then goes on from f's entry, where
// a new search reaches it only past every entry before it (find.cpp).
int dos_find_stands(const dos_find *f);
#endif

// ---- Files ------------------------------------------------------------------
// Streams, both: textfile.cpp, over each backend's raw file I/O (backend.h).
// Removal, rename, commit, file_exists and file_same: both, through the
// calls of the real run and the dry run to each backend's disk_ calls
// (backend.h): host files.cpp (disk_same: same.cpp), DOS files.cpp
// (disk_commit and disk_flush: commit.cpp); file_equal, both: equal.cpp.
// Buffered DOS text streams (textfile.cpp). Reading ends at the first
// Ctrl-Z and gives the text either without its CRs (tf_getc) or with every
// line end as CR LF (tf_read_crlf); writing puts the bytes as they stand
// and adds no Ctrl-Z.
// Modes: "rt" (read) and "wx" (create a new file, write; fails where any
// entry of the name stands). Closing a "wx" stream puts its content on the
// disk before the close returns (a rewrite's new content must be there
// before the old file goes).
struct TFILE;

// The size of a stream's buffer, and the block in which the writers take a
// file's text: large on the host so that each block's fixed costs vanish
// (the stream's buffer is the only one between a file and the system: a
// block is one read or write call); the DOS build sets a small one for
// its one segment.
// A build may choose another (the fuzzers take tiny blocks, so that short
// inputs meet every block boundary and line longer than a block).
#if defined(LOMSAP_TF_BLOCK)
enum { TF_BLOCK = LOMSAP_TF_BLOCK };
#else
enum { TF_BLOCK = 65536 };
#endif

// NULL when the file cannot be opened; tf_lasterror() then tells why.
TFILE *tf_open(const char *path, const char *mode);
// The next character (0..255), or TF_EOF at the end of the text or on a read
// error. The end-of-file state is set only by the read that finds no more
// data; a read error sets the error state instead.
enum { TF_EOF = -1 };
int tf_getc(TFILE *f);
// Reads up to n characters (n at least 2) of text into buf, with the rules
// of tf_getc, but in the form in which text is written back: every line end
// as CR LF (a LF gets the CR it lacks, any CR not followed by a LF is
// dropped), so text that is written on unchanged needs no conversion either
// way. Returns how many; 0 means the end of the text (the end-of-file state
// is then set, and only then) or a read error (the error state is set).
int tf_read_crlf(TFILE *f, char *buf, int n);
int tf_eof(TFILE *f);
int tf_error(TFILE *f);
// Writes n bytes as they stand (text in CR LF form, as tf_read_crlf gives
// it); returns 0, or -1 when a write failed.
int tf_put(TFILE *f, const char *data, int n);
// Flushes and closes; returns 0, or -1 when this or any earlier write, read
// or the close itself failed, TF_DOLU when that failure was a write that
// found the disk full. The stream is released in every case.
enum { TF_DOLU = -2 };
int tf_close(TFILE *f);

// DOS error code of the last failed tf_open (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 80 file exists).
enum { DOSERR_NOT_FOUND = 2, DOSERR_PATH_NOT_FOUND = 3, DOSERR_ACCESS = 5,
       DOSERR_NO_MORE_FILES = 18, DOSERR_FAILURE = 31, DOSERR_DISK_FULL = 39,
       DOSERR_EXISTS = 80 };
int tf_lasterror();

// Removal and direct rename of a file (int 21h 41h, 56h); 0 on success.
int file_remove(const char *path);
int file_rename(const char *from, const char *to);
// Puts the complete file yeni in the place of dosya (which may not exist):
// afterwards dosya holds yeni's content and yeni is gone, and the change
// is on the disk. The new file is what the old one was: it keeps the old
// file's hidden and system attributes (and on Linux its permission bits,
// and its owner and group where the program may set them). ren is the
// command interpreter's rename of the two ("ren c:\config.$$y
// config.sys"), for a DOS that refuses the direct one.
// Returns 0 when dosya holds the new content and the disk confirmed it.
// COMMIT_YERINDE: dosya holds the new content, but writing the change out
// failed, so a power cut may undo it (nothing is undone: the old content
// is gone). Below 0 the old file is as it was and yeni is removed:
// COMMIT_YAZILAMADI when the new content could not be written out, -1 when
// the old file could not be replaced. Only where the backend cannot
// replace a file in one step (DOS removes the old file first) may a
// failure leave dosya missing, and then yeni is kept, for the next run to
// give it the name.
enum { COMMIT_YERINDE = 1, COMMIT_YAZILAMADI = -2 };
int file_commit(const char *yeni, const char *dosya, const char *ren);
// Writes out what the file system still holds of earlier changes (DOS
// buffers), so that what comes next is not built on a change that a power
// cut would lose. Returns 0, or non-zero when the disk reported that some
// of it could not be written (host: fsync or syncfs failed): the changes
// since the last flush may then be lost at a power cut. DOS's disk reset
// (int 21h 0Dh) returns nothing, so there it is always 0.
int disk_flush();
// Removes what the backend's own copy command leaves of a copy cut short
// (host: command.cpp, the hidden ".NAME.lomsap-copy" beside a copy, in the
// root of drive C and in C:\NET; nothing in a dry run). DOS's COPY writes
// the target itself and leaves no name of its own.
#if defined(LOMSAP_DOS)
inline void copy_leftovers_remove() {}
#else
void copy_leftovers_remove();
#endif
// Non-zero when an ordinary file of that path exists and can be opened.
int file_exists(const char *path);
// Non-zero when both paths name one and the same existing file.
int file_same(const char *a, const char *b);
// Non-zero when both files exist and hold the same bytes.
int file_equal(const char *a, const char *b);

// ---- The report of a run without the screen ---------------------------------
// host: unattended.cpp; DOS: args.cpp.
// The core words each line (in the build's words); the backend writes it
// where the build's report goes, with the build's line end.
// A step's line, to standard output; the host writes the line that names
// drive C before the first.
void rapor_satiri(const char *metin);
// A copy's step line. The host holds it back until the copies are written
// out to the disk (a copy is told as copied only once the disk has it), and
// where that failed writes yazilamazsa instead, where one is given, with
// the reason in the place of its "%s". DOS, whose disk reset answers
// nothing, writes the line.
#if defined(LOMSAP_DOS)
inline void rapor_kopya(const char *metin, const char *)
{
    rapor_satiri(metin);
}
#else
void rapor_kopya(const char *metin, const char *yazilamazsa);
#endif
// A value that the run refuses: metin, then the value as it was given (of
// any length); the host writes it to standard error.
void rapor_red(const char *metin, const char *deger);
#if !defined(LOMSAP_DOS)
// host: why the current directory's net gave no file to copy (find.cpp),
// and why the last writing out to the disk failed (files.cpp), in the
// machine's words.
const char *kaynak_nedeni();
const char *yazma_nedeni();
#endif
// Whether the step just reported took so much of the free space of drive C
// that it may not find it there when it runs (another program may take
// some meanwhile): its step line says so. Cleared by the call; 0 outside
// a dry run (both: deneme.cpp).
int deneme_sikisik();

// At the end of a dry run: prints each file that would change on drive C
// as a unified diff against the drive (both: deneme.cpp, diff.cpp).
void deneme_goster();

#endif
