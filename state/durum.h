// The setup state: the program-wide settings and flags that every part of
// lomsap reads and writes directly, the table of the settings the user sets
// and the colours every screen uses. It
// is the ground of the core (state/, below app/, console/ and install/,
// which include it): it includes nothing. Each
// variable lives from start to exit; what reaches the disk is written by
// the install and the names' patch, and the settings file is read back
// into the names and the card every time the main screen is drawn.
#ifndef LOMSAP_DURUM_H
#define LOMSAP_DURUM_H

// The display name of the network card the installed client is set up
// for, as the settings file names it; empty while none is known. Written
// only by the settings file's reader (dosya_oku), shown on row 4 of the
// main screen.
extern char ethernetname[30];
// The active pane: 0 the install pane, 1 the names pane. Tab in a pane's
// key loop sets the other; the main loop runs the key loop it names and
// the main screen gives it the double frame. 0 at start.
extern short TAB;
// 1 once the user pressed Esc in a pane: the main loop then ends. Never
// set back.
extern short cikis;
// The names pane's lines as last drawn: the first ISIM_SATIRLARI settings
// of ayarlar (computer name, workgroup, network folder), each formatted by
// its row; filled by every draw of the main screen, shown again by the
// names pane's key loop as its highlight moves. A line holds at most 49
// characters (a long folder is cut).
enum { ISIM_SATIRLARI = 3 };
extern char names[ISIM_SATIRLARI][50];
// 1 once C:\NET is known to exist: found by the settings file's reader or
// made by the install. Never set back. While it is 0 nothing reads or
// patches the settings file, and the install makes the directory first.
extern char netvar;
// The most characters of a name (the computer's, the workgroup's) and of a
// path.
enum { ISIM_UZUNLUK = 15, YOL_UZUNLUK = 79 };
// The computer name and the workgroup (at most ISIM_UZUNLUK characters
// each): set by their dialogs and by the command line, and read back from
// the installed client's settings file at every draw of the main screen;
// the names' patch (isimyaz) writes them into it.
extern char computername[ISIM_UZUNLUK + 1];
extern char grupname[ISIM_UZUNLUK + 1];
// The directory of the setup files (at most YOL_UZUNLUK characters), set
// by its dialog (F8). Kept only: the install copies from net\ in the
// current directory.
extern char lomsapyolu[YOL_UZUNLUK + 1];
// The network folder (at most YOL_UZUNLUK characters) that TCP.BAT
// connects as G:, in the form \\COMPUTER\FOLDER; set by its dialog and by
// the command line, written by the install.
extern char path[YOL_UZUNLUK + 1];
// The install pane's items from row 8 down: one, the install item "KUR"
// centred in a bar that fills the inside of the pane's frame.
enum { MENU1_ITEMS = 1 };
extern const char *const menu1[MENU1_ITEMS];

// Puts every variable above back to its built-in default (the tests' fresh
// start; the program itself starts with them).
void durum_sifirla();

// The values the user sets, one row each: the variable of the setup state
// with its rules and its entry dialog (durum.cpp). The entry dialogs, the
// names pane and the run without the screen read it, so a new setting is a
// new row. The rows of the names pane come first, in its order, and they
// are the settings that the command line sets (app/kipsiz.cpp).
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
    char kurulumla;        // written by an install only: its switch needs the install's
};
enum { AYAR_SAYISI = 4 };
extern const Ayar ayarlar[AYAR_SAYISI];

// A text in the build's words: the host's (English, its options' names) or
// the DOS program's (Turkish, its switches' names).
#if defined(LOMSAP_DOS)
#define DIL(host, dos) dos
#else
#define DIL(host, dos) host
#endif

// Colours used on every screen.
enum { SIYAH = 0, MAVI = 1, ACIKGRI = 7, BEYAZ = 15 };

#endif
