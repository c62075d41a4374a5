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

// The commit step. eski is the old file's read stream, or 0 when there was
// no old file; yeni is the stream of the new content under the .BAK name.
// Closes both. Only when the old file was read to its end without error and
// the new one was written and closed without error is the old file removed
// and the new one renamed through the command interpreter (and directly when
// that left it under the .BAK name). Otherwise, or when the old file could
// not be removed, the .BAK is removed and the old file stays as it was.
void kaydet(TFILE *eski, TFILE *yeni, const char *eskiyol, const char *yeniyol,
            const char *ren);

// Finishes a commit step that was cut short between the removal of the old
// file and the rename (power lost, the program stopped): when the file is
// missing and its .BAK is there, the .BAK holds the last content and takes
// the file's name again, instead of being emptied by the next rewrite.
void yarim_kaydi_tamamla(const char *eskiyol, const char *yeniyol);

#endif
