// What the writers share: a substring matcher fed one character at a time,
// and the commit step that puts a rewritten file in the place of the old one.
//
// The editors stream: each character goes out as it is read, and what a line
// needs at its end is decided from the matchers' state when the line ends.
// So a line of any length passes through whole in a few bytes of memory.
#ifndef LOMSAP_ORTAK_H
#define LOMSAP_ORTAK_H

#include "../platform/platform.h"

// Tells whether a fixed text has occurred in the characters fed so far.
struct Arayici {
    const char *aranan;
    int uzunluk;
    int eslesen;    // characters of aranan that end the input so far
    int bulundu;
};

void ara_basla(Arayici *a, const char *aranan);
// Starts again on new input (a new line).
inline void ara_sifirla(Arayici *a)
{
    a->eslesen = 0;
    a->bulundu = a->uzunluk == 0;
}
void ara_koy(Arayici *a, int ch);

// The commit step: the names one file's rewrite goes through. The new
// content is written under gecici, a name of its own made for it alone;
// once it is complete it becomes the .BAK (so a .BAK only ever holds a whole
// new content), the old file is removed and the .BAK takes its name through
// the command interpreter's ren (directly when ren is 0, or when the command
// left it under the .BAK name).
struct Kayit {
    const char *dosya;     // the file, "c:\config.sys"
    const char *bak;       // "c:\config.bak"
    const char *gecici;    // "c:\config.$$$"
    const char *ren;       // "ren c:\config.bak config.sys", or 0
};

// Starts a rewrite: finishes one that was cut short between the removal of
// the old file and the rename (the .BAK then holds the last content and
// takes the file's name again), clears a temporary file left by a stopped
// run, and creates the temporary file anew. Returns its stream, or 0 when
// it cannot be made: the old file then stays as it is.
TFILE *kayit_ac(const Kayit *k);

// Finishes a rewrite. kaynak is the stream the new content was made from
// (0 when there was none); yeni the stream from kayit_ac. Closes both. Only
// when kaynak was read to its end without error and yeni was written and
// closed without error does the new content take the file's place;
// otherwise, or when the old file cannot be removed, the old file stays as
// it was and nothing of the new content is left behind.
void kaydet(TFILE *kaynak, TFILE *yeni, const Kayit *k);

// The first half of kayit_ac alone, for a reader: when the file is missing
// and its .BAK is there, the .BAK takes the file's name again.
void yarim_kaydi_tamamla(const Kayit *k);

#endif
