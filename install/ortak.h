// What the writers share: the commit step that puts a rewritten file in the
// place of the old one.
#ifndef LOMSAP_ORTAK_H
#define LOMSAP_ORTAK_H

#include "../platform/platform.h"

// The commit step: the names one file's rewrite goes through. The new
// content is written under gecici, a name of its own made for it alone;
// once it is complete it becomes the .BAK (so a .BAK only ever holds a whole
// new content), and the .BAK takes the old file's place in one platform
// call (file_commit), whose result is checked.
struct Kayit {
    const char *dosya;     // the file, "c:\config.sys"
    const char *bak;       // "c:\config.bak"
    const char *gecici;    // "c:\config.$$$"
    const char *ren;       // "ren c:\config.bak config.sys", where DOS refuses the direct rename
};

// Starts a rewrite (after yarim_kaydi_tamamla, which the writer calls
// before it reads the old file): clears a temporary file left by a stopped
// run, and creates the temporary file anew. Returns its stream, or 0 when
// it cannot be made: the old file then stays as it is.
TFILE *kayit_ac(const Kayit *k);

// Finishes a rewrite. kaynak is the stream the new content was made from
// (0 when there was none); yeni the stream from kayit_ac. Closes both. Only
// when kaynak was read to its end without error and yeni was written and
// closed without error does the new content take the file's place;
// otherwise, or when the new content cannot take its place, the old file
// stays as it was and nothing of the new content is left behind.
void kaydet(TFILE *kaynak, TFILE *yeni, const Kayit *k);

// Called first thing in an install, before anything is copied or made:
// removes the temporary files of the four rewrites that a stopped run left
// and writes the removals out. A run cut by a power failure can leave such
// a file's directory entry pointing at clusters the allocation table still
// calls free; were it removed only after the copies had taken those
// clusters, its removal would free them under a copied file.
void yarim_kalanlari_sil();

// Finishes a rewrite that was cut short between the removal of the old
// file and the rename: when the file is missing and its .BAK is there, the
// .BAK (which only ever holds a whole new content) takes the file's name
// again.
void yarim_kaydi_tamamla(const Kayit *k);

#endif
