// Text video memory of the DOS build.
#ifndef LOMSAP_DOS_VIDEO_H
#define LOMSAP_DOS_VIDEO_H

// Finds the text video memory (B800h in the colour text modes, B000h in the
// monochrome mode 7) and sets 80 x 25 colour text when the screen is in a
// graphics or 40-column mode.
void video_start();

// Puts the BIOS cursor where the console's cursor is: before a key is read,
// before a command prints at the cursor, and at the end.
void video_sync_cursor();

// Puts the cursor's shape and position back as the program has them, after
// a command that may have changed them.
void video_restore_cursor();

// The n characters of text into page 0 of the text screen, from the BIOS
// cursor on, by the teletype's rules (CR to column 1, LF and a full row one
// row down, the screen scrolling past the last row), and the cursor after
// them; 0 in a graphics mode, where nothing is written (video.cpp, in
// assembly).
extern "C" int lomsap_video_report(const char *text, int n);

#endif
