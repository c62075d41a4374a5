// What the writers share: the commit step that puts a rewritten file in the
// place of the old one, and the clearing of what a cut run left.
#ifndef LOMSAP_ORTAK_H
#define LOMSAP_ORTAK_H

#include "../platform/platform.h"

// The commit step: the names one file's rewrite goes through. The new
// content is written under gecici; once it is complete it is renamed tam,
// and tam takes the file's place in one platform call (file_commit), whose
// result is checked. Both names are this program's own and serve nothing
// else: gecici only ever holds a content being written, tam only a whole
// one. So a file that a cut run left missing is given back from tam alone,
// and no other file of the drive (a CONFIG.BAK of the user's or of another
// installer) is ever read, taken or removed by a rewrite.
struct Kayit {
    const char *dosya;     // the file, "c:\config.sys"
    const char *gecici;    // "c:\config.$$$"
    const char *tam;       // "c:\config.$$y"
    const char *ren;       // "ren c:\config.$$y config.sys", where DOS refuses the direct rename
};

// A file's record, its names made from the file's own, given as its
// directory, name and extension: KAYIT(CONFIG_SYS) with
// #define CONFIG_SYS "c:\\", "config", "sys"; KAYIT_ADI(CONFIG_SYS) is
// "c:\\config.sys".
#define KAYIT(dosya) KAYIT_(dosya)
#define KAYIT_(yer, ad, uzanti) \
    {yer ad "." uzanti, yer ad ".$$$", yer ad ".$$y", "ren " yer ad ".$$y " ad "." uzanti}
#define KAYIT_ADI(dosya) KAYIT_ADI_(dosya)
#define KAYIT_ADI_(yer, ad, uzanti) yer ad "." uzanti

// The four rewrites, each beside its writer (ayar.cpp, baslangic.cpp,
// tcpbat.cpp), in the order in which an install writes them: the
// leftovers' removal and the report of files an install could not write
// take them from here.
extern const Kayit config_kaydi, autoexec_kaydi, ayar_kaydi, tcp_kaydi;
enum { KAYIT_SAYISI = 4 };
extern const Kayit *const kayitlar[KAYIT_SAYISI];

// Starts a rewrite (after yarim_kaydi_tamamla, which the writer calls
// before it reads the old file): clears a temporary file left by a stopped
// run, and creates the temporary file anew. Returns its stream, or 0 when
// it cannot be made, or when a stopped run's whole content still waits
// under tam for the missing file's name: the old state then stays as it is.
TFILE *kayit_ac(const Kayit *k);

// Finishes a rewrite. kaynak is the stream the new content was made from
// (0 when there was none); yeni the stream from kayit_ac. Closes both. Only
// when kaynak was read to its end without error and yeni was written and
// closed without error does the new content take the file's place;
// otherwise, or when the new content cannot take its place, the old file
// stays as it was and nothing of the new content is left behind.
void kaydet(TFILE *kaynak, TFILE *yeni, const Kayit *k);

// Called first thing in an install, before anything is copied or made:
// finishes or clears what a stopped run left of the four rewrites
// (yarim_kaydi_tamamla, and their temporary files), removes what the
// platform's copies left (copy_leftovers_remove), and writes the changes
// out. A run cut by a power failure can leave a temporary file's directory
// entry pointing at clusters the allocation table still calls free; were
// it removed only after the copies had taken those clusters, its removal
// would free them under a copied file.
void yarim_kalanlari_sil();

// Finishes a rewrite that was cut short between the setting aside of the
// old file and the rename (DOS's commit, platform/dos/commit.cpp): when the
// file is missing, the whole new content under tam takes its name again,
// and failing that the old file set aside under NAME.$$X. Beside a file
// that is there, tam is a commit that never came, and goes, and so does a
// NAME.$$X.
void yarim_kaydi_tamamla(const Kayit *k);

#endif
