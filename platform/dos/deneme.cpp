// The dry run of the DOS program (/DENE).
//
// The dry run changes nothing on any disk. The core's file calls (raw_open
// to raw_close, file_remove, file_rename, file_exists, dos_command and
// dos_findfirst) reach files.cpp, exec.cpp and find.cpp through the
// linker's --wrap (CMakeLists.txt); while the dry run is on, these wrappers keep
// the changes in a picture of drive C in memory instead: one entry for each
// path the run touched, telling what stands there now: the bytes it wrote,
// a file of the disk under another name (a copy's source, or a file
// renamed), a directory it made, or nothing (removed, or renamed away).
// Every other path is read from the disk. At the end, deneme_goster prints
// for each file of the install its lines that would be added or changed.
//
// The memory is the rest of the program's 64 KiB segment above the stack,
// taken back from DOS for the dry run only (it runs no command): the bytes
// written grow up from the stack, the entries grow down from the top. What
// the picture cannot hold (that memory full, a path longer than an entry's,
// a file opened twice at once) ends the dry run with a message and
// errorlevel 1: a prediction made without it would be false.
#include "deneme.h"
#include "../backend.h"
#include "../platform.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"

extern "C" char __stack_top[];

extern "C" {
int __real__Z8raw_openPKci(const char *path, int how);
int __real__Z8raw_readiPci(int h, char *buf, int n);
int __real__Z9raw_writeiPKci(int h, const char *buf, int n);
int __real__Z9raw_closei(int h);
int __real__Z11file_removePKc(const char *path);
int __real__Z11file_renamePKcS0_(const char *from, const char *to);
int __real__Z11file_existsPKc(const char *path);
int __real__Z11dos_commandPKc(const char *line);
int __real__Z13dos_findfirstPKciP8dos_find(const char *pattern, int attr, dos_find *f);
}

namespace {

// YOL holds the longest path of the install, "C:\NET\" and an 8.3 name.
// A handle of a file in memory is TUTAMAK and the entry's place below the
// top.
enum { YOL = 20, TUTAMAK = 0x7000 };
enum { SILINDI, YAZILDI, BASKA, DIZIN };

// One path of drive C as the dry run sees it.
struct Kayit {
    char yol[YOL];               // upper case
    char tur;                    // SILINDI, YAZILDI, BASKA (a file of the disk), DIZIN
    char *bas;                   // YAZILDI: its bytes; BASKA: the disk file's path
    unsigned uzun;               // YAZILDI: how many
    char acik;                   // open through a handle
    unsigned konum;              // where the handle reads
};

char acik;
char *ust;                       // the end of the bytes kept
Kayit *alt;                      // the lowest entry; the entries reach up to tepe
Kayit *const tepe = (Kayit *)0xFFF0;

// To the program's own standard output: handle 1 is NUL while it runs.
void yaz(const char *s, int n)
{
    handles_report(s, n);
}

[[noreturn]] void yetmez()
{
    static const char metin[] = "LOMSAP: /DENE bu kurulumu bellekte deneyemiyor\r\n";
    yaz(metin, sizeof metin - 1);
    dos_exit(1);
}

// n bytes between the bytes kept and the entries, or the end of the dry run.
void yer(unsigned n)
{
    if ((unsigned)((char *)alt - ust) < n)
        yetmez();
}

// The entry of the first n characters of path, or 0.
Kayit *bul(const char *path, int n)
{
    for (Kayit *k = alt; k < tepe; k++) {
        int i = 0;
        while (i < n && k->yol[i] == chr_upper(path[i]))
            i++;
        if (i == n && !k->yol[i])
            return k;
    }
    return 0;
}

Kayit *bul(const char *path)
{
    return bul(path, str_len(path));
}

// The entry of path, made when there is none, now of the kind tur.
Kayit *yeni(const char *path, int tur)
{
    Kayit *k = bul(path);
    if (!k) {
        if (str_len(path) >= YOL)
            yetmez();
        yer(sizeof *k);
        k = --alt;
        // DOS hands the memory over as it finds it.
        mem_fill(k, 0, sizeof *k);
        str_copy(k->yol, path);
        str_upper(k->yol);
    }
    k->tur = (char)tur;
    return k;
}

// A copy of s among the bytes kept.
char *sakla(const char *s)
{
    int n = str_len(s) + 1;
    yer(n);
    char *p = ust;
    ust += n;
    return str_copy(p, s);
}

// What stands under path as its DOS attributes (a file the run wrote or
// copied has none), or below 0 when nothing does.
int nitelik(const char *path)
{
    Kayit *k = bul(path);
    if (!k)
        return dosint::file_attributes(path);
    return k->tur == SILINDI ? -1 : k->tur == DIZIN ? DOS_ATTR_DIR : 0;
}

// A file, as file_exists tells it.
int var(const char *path)
{
    int a = nitelik(path);
    return a >= 0 && !(a & (DOS_ATTR_DIR | DOS_ATTR_VOLUME));
}

// DOS writes and removes no read-only file and no directory.
int korunur(const char *path)
{
    int a = nitelik(path);
    return a > 0 && (a & (DOS_ATTR_READONLY | DOS_ATTR_DIR));
}

// The lines of d that differ from those of path on the disk (or that it has
// beyond them), line against line. The text streams drop CRs and end a line
// at its LF or at the end of the text, and so does the side in memory.
void goster(const char *path, const Kayit *d)
{
    TFILE *eski = tf_open(path, "rt");
    const char *p = d->bas, *son = p + d->uzun;
    int baslik = 0;
    while (p < son) {
        const char *bas = p;
        int farkli = 0, bitti = !eski, cy, ce;
        do {
            cy = p < son ? (unsigned char)*p++ : -1;
            if (cy == '\r')
                continue;
            ce = bitti ? -2 : tf_getc(eski);
            bitti |= ce < 0 || ce == '\n';
            farkli |= cy != ce;
        } while (cy >= 0 && cy != '\n');
        while (!bitti) {
            ce = tf_getc(eski);
            bitti = ce < 0 || ce == '\n';
        }
        if (farkli) {
            if (!baslik++) {
                yaz(path, str_len(path));
                yaz(":\r\n", 3);
            }
            int n = (int)(p - bas);
            while (n > 0 && (bas[n - 1] == '\n' || bas[n - 1] == '\r'))
                n--;
            yaz("+ ", 2);
            yaz(bas, n);
            yaz("\r\n", 2);
        }
    }
    if (eski)
        tf_close(eski);
}

// Where the last component of a path begins.
int dizin_sonu(const char *path)
{
    int d = str_len(path);
    while (d > 0 && path[d - 1] != '\\' && path[d - 1] != ':')
        d--;
    return d;
}

// A rename in the picture: the entry of the new name takes what stood under
// the old one (a file of the disk is read under its old path), and the old
// name is free. DOS renames only onto a free name.
int tasi(const char *from, const char *to)
{
    if (!var(from) || nitelik(to) >= 0)
        return -1;
    Kayit *a = bul(from), *b = yeni(to, BASKA);
    if (a) {
        b->tur = a->tur;
        b->bas = a->bas;
        b->uzun = a->uzun;
    } else {
        b->bas = sakla(from);
    }
    yeni(from, SILINDI);
    return 0;
}

// The path of dizin's first n characters and then ad, in h (YOL bytes).
void yol_yap(char *h, const char *dizin, int n, const char *ad)
{
    if (n + str_len(ad) >= YOL)
        yetmez();
    mem_copy(h, dizin, n);
    str_copy(h + n, ad);
}

// Ends the word at p at its blank; the next word.
char *sonraki(char *p)
{
    while (*p && *p != ' ')
        p++;
    if (*p)
        *p++ = 0;
    return p;
}

} // namespace

void deneme_ac()
{
    if (dosint::mem_resize(0x1000) != 0)
        yetmez();
    ust = __stack_top;
    alt = tepe;
    acik = 1;
}

extern "C" int __wrap__Z8raw_openPKci(const char *path, int how)
{
    if (!acik)
        return __real__Z8raw_openPKci(path, how);
    Kayit *k = bul(path);
    if (how == RAW_READ) {
        if (!k) {
            // In the directory the run made, a file is only not there.
            int h = __real__Z8raw_openPKci(path, how);
            Kayit *d = bul(path, dizin_sonu(path) - 1);
            return h == -DOSERR_PATH_NOT_FOUND && d && d->tur == DIZIN ? -DOSERR_NOT_FOUND : h;
        }
        if (k->tur == BASKA)
            return __real__Z8raw_openPKci(k->bas, how);
        if (k->tur != YAZILDI)
            return k->tur == DIZIN ? -DOSERR_ACCESS : -DOSERR_NOT_FOUND;
    } else {
        if (how == RAW_CREATE_NEW && nitelik(path) >= 0)
            return -DOSERR_EXISTS;
        if (korunur(path))
            return -DOSERR_ACCESS;
        k = yeni(path, YAZILDI);
        k->bas = ust;
        k->uzun = 0;
    }
    // One handle for each file at a time (the install opens none twice).
    if (k->acik)
        yetmez();
    k->acik = 1;
    k->konum = 0;
    return TUTAMAK + (int)(tepe - k);
}

extern "C" int __wrap__Z8raw_readiPci(int h, char *buf, int n)
{
    if (h < TUTAMAK)
        return __real__Z8raw_readiPci(h, buf, n);
    Kayit *k = tepe - (h - TUTAMAK);
    unsigned kalan = k->uzun - k->konum;
    if ((unsigned)n > kalan)
        n = (int)kalan;
    mem_copy(buf, k->bas + k->konum, n);
    k->konum += n;
    return n;
}

extern "C" int __wrap__Z9raw_writeiPKci(int h, const char *buf, int n)
{
    if (h < TUTAMAK)
        return __real__Z9raw_writeiPKci(h, buf, n);
    Kayit *k = tepe - (h - TUTAMAK);
    // The bytes of a file are kept in one piece: only the file opened last
    // can grow (the install writes one file at a time).
    if (k->bas + k->uzun != ust)
        yetmez();
    yer(n);
    mem_copy(ust, buf, n);
    ust += n;
    k->uzun += n;
    return n;
}

extern "C" int __wrap__Z9raw_closei(int h)
{
    if (h < TUTAMAK)
        return __real__Z9raw_closei(h);
    (tepe - (h - TUTAMAK))->acik = 0;
    return 0;
}

extern "C" int __wrap__Z11file_removePKc(const char *path)
{
    if (!acik)
        return __real__Z11file_removePKc(path);
    if (!var(path) || korunur(path))
        return -1;
    yeni(path, SILINDI);
    return 0;
}

extern "C" int __wrap__Z11file_renamePKcS0_(const char *from, const char *to)
{
    if (!acik)
        return __real__Z11file_renamePKcS0_(from, to);
    return tasi(from, to);
}

extern "C" int __wrap__Z11file_existsPKc(const char *path)
{
    if (!acik)
        return __real__Z11file_existsPKc(path);
    return var(path);
}

// The directory md made is found by its name, as a directory; a file
// copied by its name, as its source's entry (a copy keeps its name, size
// and time); a file removed is not found.
extern "C" int __wrap__Z13dos_findfirstPKciP8dos_find(const char *pattern, int attr, dos_find *f)
{
    Kayit *k;
    if (acik && (k = bul(pattern))) {
        if (k->tur == DIZIN && (attr & DOS_ATTR_DIR)) {
            str_copy(f->name, k->yol + dizin_sonu(k->yol));
            f->attr = DOS_ATTR_DIR;
            return 0;
        }
        if (k->tur == BASKA)
            return __real__Z13dos_findfirstPKciP8dos_find(k->bas, attr, f);
        if (k->tur == SILINDI)
            return DOSERR_NO_MORE_FILES;
    }
    return __real__Z13dos_findfirstPKciP8dos_find(pattern, attr, f);
}

// The commands of the install, "md c:\net", "copy/y SOURCE c:\net" and
// "ren PATH NAME", told apart by their first letter, change the picture in
// a dry run as they would change the disk.
extern "C" int __wrap__Z11dos_commandPKc(const char *line)
{
    if (!acik)
        return __real__Z11dos_commandPKc(line);
    // The command word, then the paths a and b.
    char s[80], hedef[YOL];
    str_ncopy(s, line, sizeof s - 1);
    char *a = sonraki(s), *b = sonraki(a);
    int d = dizin_sonu(a), n = str_len(b);
    switch (s[0] | 0x20) {
    case 'm':
        if (nitelik(a) < 0)
            yeni(a, DIZIN);
        break;
    case 'c':
        // Into the directory b under the source's name; reads go to the
        // source. DOS copies onto no read-only file and no directory.
        b[n] = '\\';
        yol_yap(hedef, b, n + 1, a + d);
        if (!korunur(hedef))
            yeni(hedef, BASKA)->bas = sakla(a);
        break;
    case 'r':
        yol_yap(hedef, a, d, b);
        tasi(a, hedef);
        break;
    }
    return 0;
}

// Each file of the install as it would be, against the disk.
void deneme_goster()
{
    static const char *const dosyalar[] = {"C:\\CONFIG.SYS", "C:\\AUTOEXEC.BAT",
                                           "C:\\NET\\SYSTEM.INI", "C:\\TCP.BAT"};
    if (!acik)
        return;
    // From here on the file calls reach the disk itself.
    acik = 0;
    for (const char *yol : dosyalar) {
        Kayit *k = bul(yol);
        if (k && k->tur == YAZILDI)
            goster(yol, k);
    }
}
