// Frames, the key reader, the line editor and the entry dialogs.
#ifndef LOMSAP_CONSOLE_H
#define LOMSAP_CONSOLE_H

// Key codes returned by kbhits: 0 no key, 1..255 a character, 256 + scan
// code for an extended key.
enum {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESC = 27,
    KEY_F8 = 256 + 66,
    KEY_F9 = 256 + 67,
    KEY_UP = 256 + 72,
    KEY_DOWN = 256 + 80
};

void cerceve(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor);
void incecerceve(int x1, int y1, int x2, int y2, int w_fcolor, int bcolor);
int kbhits();
// Edits the text gelen (a setting, which the editor only reads) in the
// field at (x1, y1); returns the result, which the caller copies at once.
char *stringal(int x1, int y1, int uzunluk, const char *legal, const char *gelen);
// Whether the entry dialogs take the character (or key code) k, legal
// being the set of the field.
int yasal(int k, const char *legal);
// The entry dialog of the setting whose selector is secim (ayarlar).
void isimgir(short secim);
// The title line (rows 2 and 3) and the status line (row 25) of every
// screen, text written at (x, y) in the current colours, and the text
// and background colours set together.
void baslik();
void statusbar();
void yaz(int x, int y, const char *s);
void renk(int yazi, int zemin);

#endif
