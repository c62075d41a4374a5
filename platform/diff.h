// The dry run's unified diff (diff.cpp), as deneme_goster (deneme.cpp)
// runs it on each file the run changed.
#ifndef LOMSAP_DIFF_H
#define LOMSAP_DIFF_H

#include "platform.h"

// The block of a file the diff holds at a time: the text streams' block,
// but at most 32 KiB. Where the diff walks a long change its hunks follow
// the blocks, so a build's diff stays as it is whatever block its streams
// take.
enum { FARK_PARCA = TF_BLOCK < 32768 ? TF_BLOCK : 32768 };

// A file's content: a disk file open for reading (h at least 0), or the
// store's bytes from bas on (h below 0); boy bytes. t holds n of them,
// from byte at on, in FARK_PARCA bytes of the caller's.
struct Icerik {
    int h;
    unsigned long bas, boy, at;
    int n;
    char *t;
};

// The diff of old file x against new file y onto the report (rapor_yaz),
// headed by their name ad (eski, yeni: a/NAME and b/NAME, else /dev/null),
// when they differ. is holds isboy bytes for the work.
void fark(Icerik *x, Icerik *y, const char *ad, int eski, int yeni, char *is, unsigned long isboy);
// The output's buffer: n bytes at buf, taken before the first diff.
void fark_cikti(char *buf, int n);
// Writes out what the diffs left in the output buffer.
void fark_bitir();

#endif
