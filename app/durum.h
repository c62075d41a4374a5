// The setup state: the program-wide settings and flags that every part of
// lomsap reads and writes directly, with the colours every screen uses. It
// is the ground of the core: it includes nothing and calls nothing.
#ifndef LOMSAP_DURUM_H
#define LOMSAP_DURUM_H

extern char ethernetname[30];   // card of the installed client, empty while none is known
extern short TAB;               // active pane: 0 install pane, 1 names pane
extern short cikis;             // 1 once the user pressed Esc in a pane
enum { ISIM_SATIRLARI = 3 };    // the names pane's lines: the first settings of ayarlar
extern char names[ISIM_SATIRLARI][50];  // names pane lines: computer name, workgroup, network folder
extern char netvar;             // 1 once C:\NET is known to exist
extern char computername[16];
extern char grupname[16];
extern char lomsapyolu[80];     // directory of the setup files
extern char path[80];           // network folder that TCP.BAT connects as G:
enum { MENU1_ITEMS = 1 };
extern const char *const menu1[MENU1_ITEMS];

// Colours used on every screen.
enum { SIYAH = 0, MAVI = 1, ACIKGRI = 7, BEYAZ = 15 };

#endif
