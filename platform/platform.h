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
// entry code (crt0.cpp).
// The DOS build has no arguments (argc 0); the host build reads its options
// here and may end the program (usage, bad option).
void platform_start(int argc, char **argv);
// Leaves the machine as it was found (terminal modes); returns the exit status.
int platform_stop();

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
// file's text: large on the host so that each block's fixed costs vanish;
// the DOS build sets a small one for its one segment.
// A build may choose another (the fuzzers take tiny blocks, so that short
// inputs meet every block boundary and line longer than a block).
#if defined(LOMSAP_TF_BLOCK)
enum { TF_BLOCK = LOMSAP_TF_BLOCK };
#else
enum { TF_BLOCK = 32768 };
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

// ---- The settings -------------------------------------------------------------
// A setting's name on the command line: the host's option or the DOS
// switch, whichever the build reads.
#if defined(LOMSAP_DOS)
#define KOMUT_ADI(secenek, anahtar) anahtar
#else
#define KOMUT_ADI(secenek, anahtar) secenek
#endif

// The values the user sets, one row each: the variable of the setup state
// with its rules, its entry dialog and its name on the command line. The
// core holds the table (state/durum.cpp); the entry dialogs, the names pane,
// the run without the screen and both command lines read it, so a new
// setting is a new row. The rows of the names pane come first, in its order.
struct Ayar {
    char *deger;           // the variable of the setup state
    int uzunluk;           // the most characters it holds
    const char *legal;     // the characters it takes
    short secim;           // the selector of its dialog: its line of the names pane, or 8 (F8)
    const char *satir;     // its line of the names pane, "%s" standing for the value; 0: none
    // The dialog: its help text (lines at column 10 of the given rows, 0
    // where the text ends), its prompt on row 12 and its blank field.
    struct { int satir; const char *metin; } yardim[5];
    const char *istem;
    const char *bos;
    const char *komut;     // its name on the command line (KOMUT_ADI); 0: none
    char kurulumla;        // written by an install only: its option needs one
};
enum { AYAR_SAYISI = 4 };
extern const Ayar ayarlar[AYAR_SAYISI];

// ---- Runs without the screen ---------------------------------------------------
// host: unattended.cpp (the options: options.cpp); DOS: args.cpp, the dry
// run's report deneme.cpp.
// What the command line asks for instead of the screen: an install, or the
// names written into an installed client's settings file, with the values
// it gives. The DOS build reads its switches (/KUR, /DENE and the settings'
// /AD:, /GRUP:, /KLASOR:), the host build its options (--install,
// --dry-run, --computer-name, ...).
struct Istek {
    int kur;             // install as Enter on the install item does
    int deneme;          // dry run: nothing is changed on any disk
    const char *deger[AYAR_SAYISI];   // each setting's value by its row, or 0 when not given
};
// The request, or 0 when the program runs on the screen.
const Istek *istek();

// What each step of such a run did; the platform prints one line for each
// in its own words. yol names the file (or directory) of the step.
enum {
    ADIM_KOPYA,          // a file of net\ copied into C:\NET: sonuc a KOPYA_ value
    ADIM_DOSYA,          // a file written or edited: sonuc a DOSYA_ value
    ADIM_KAYNAK,         // net\ (yol "net\"): sonuc 0 it holds no file to copy,
                         // KAYNAK_YARIM it could not be listed to its end
    ADIM_DIZIN,          // C:\NET cannot take the copies: nothing copied (yol
                         // "C:\NET"); sonuc a DIZIN_ value; DIZIN_BOZUK: no start-up
                         // file changed either
    ADIM_DEGER           // a value refused: yol the value, sonuc a DEGER_ value
};
enum { KAYNAK_YARIM = 1 };
// C:\NET is no directory (it could not be made), or one whose first two
// entries are not "." and "..": a disk that its checker must mend first.
enum { DIZIN_YOK, DIZIN_BOZUK };
// The DOS texts of the two, "C:\NET: " and what is wrong: row 24 gives the
// second whole, the DOS step line each from its 9th character on (the
// core's, so the DOS image holds them once).
extern const char *const dizin_metni[2];
// A copy: new in C:\NET, replacing another content, leaving it as it was
// (its bytes were those of net\ already, or the source is the installed
// file itself), failed, not tried (a name that no command line can carry),
// not tried (a name that DOS takes for a device), or failed for want of
// room on the disk (told where the platform knows what its commands did:
// the host). From KOPYA_HATA on the step could not do its work.
enum { KOPYA_YENI, KOPYA_DEGISTI, KOPYA_AYNI, KOPYA_HATA, KOPYA_ATLANDI, KOPYA_AYGIT,
       KOPYA_DOLU };
enum {
    DOSYA_DEGISTI,       // edited, its content changed
    DOSYA_AYNI,          // rewritten with the content it had
    DOSYA_YENI,          // made anew where there was none
    DOSYA_OKUNAMADI,     // kept as it was: the old file could not be read to its end
    DOSYA_YAZILAMADI,    // kept as it was: the new content could not be written
    DOSYA_SILINEMEDI,    // kept as it was: the old file could not be replaced
    DOSYA_YOK,           // not written: there is no such file to edit
    DOSYA_DOLU,          // kept as it was: the new content found the disk full
    // Only where a flush answers (the host; DOS's disk reset answers nothing):
    DOSYA_KOPYALAR,      // kept as it was: the copies into C:\NET could not be written out
    DOSYA_DISKTE_DEGIL   // the new content is in place, but writing it out failed
};
// A failure (from DOSYA_OKUNAMADI on) of a file that is not there kept
// nothing: its report says it was not written.
// A copy and a file fail from the same value on.
static_assert((int)KOPYA_HATA == (int)DOSYA_OKUNAMADI, "a step fails from one value on");
// A refused value: the rule it breaks plus 4 times its setting's row of
// ayarlar.
enum { DEGER_UZUN, DEGER_KARAKTER };
void rapor(int adim, int sonuc, const char *yol);

// At the end of a dry run: prints each file that would change on drive C
// as a unified diff against the drive (both: deneme.cpp, diff.cpp).
void deneme_goster();

#endif
