// The dry run of the DOS program (/DENE).
//
// The dry run changes nothing on any disk. The core's file calls (raw_open
// to raw_close, file_remove, file_rename, file_exists, dos_command and
// dos_findfirst) reach files.cpp, exec.cpp and find.cpp through the
// linker's --wrap (dos.cmake); while the dry run is on, these wrappers keep
// the changes in memory instead: the files written (each under the name it
// has now: a temporary file becomes the .BAK and then the file itself, as
// the commit step renames it), the files removed, the directory made, and
// the files copied into C:\NET (read from their source). What the run did
// not touch is read from the disk. At the end, deneme_goster prints for
// each file of the install its lines that would be added or changed. The
// memory is the rest of the program's 64 KiB segment above the stack, taken
// back from DOS for the dry run only (it runs no command).
#include "../backend.h"
#include "../platform.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"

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

enum { YOL = 32, KAYITLAR = 96, TUTAMAK = 0x7000, TUTAMAKLAR = 2 };
enum { BOS, SILINDI, YAZILDI, KOPYA, DIZIN };

// One path of drive C as the dry run sees it.
struct Kayit {
    char yol[YOL];               // upper case, as the core wrote it
    char tur;                    // BOS (a free entry), SILINDI, YAZILDI, KOPYA, DIZIN
    char *bas;                   // YAZILDI: its bytes; KOPYA: the source's path
    unsigned uzun;               // YAZILDI: how many
};

// In the memory above the stack: the table, then the bytes written.
struct Resim {
    Kayit kayit[KAYITLAR];
    char icerik[1];              // up to ust
};

struct Tutamak {
    Kayit *k;                    // 0: free
    unsigned konum;
};

char acik;
char gercek;                     // the disk itself is read (to show a file)
Resim *r;
char *ust;
Tutamak tut[TUTAMAKLAR];

// The entry of path, or 0.
Kayit *bul(const char *path)
{
    char a[YOL];
    if (str_len(path) >= YOL)
        return 0;
    str_copy(a, path);
    str_upper(a);
    for (Kayit &k : r->kayit)
        if (k.tur != BOS && str_cmp(k.yol, a) == 0)
            return &k;
    return 0;
}

// The entry of path, made when there is none (0 when the table is full).
Kayit *yeni(const char *path)
{
    Kayit *k = bul(path);
    for (int i = 0; !k && i < KAYITLAR; i++)
        if (r->kayit[i].tur == BOS && str_len(path) < YOL) {
            k = &r->kayit[i];
            str_copy(k->yol, path);
            str_upper(k->yol);
            k->tur = SILINDI;
        }
    return k;
}

// A file as the dry run sees it: written or copied, or on the disk and not
// removed.
int var(const char *path)
{
    Kayit *k = bul(path);
    return k ? k->tur == YAZILDI || k->tur == KOPYA : __real__Z11file_existsPKc(path);
}

// To the program's own standard output: handle 1 is NUL while it runs.
void yaz(const char *s, int n)
{
    dosint::file_write(handles_stdout(), s, n);
}

// The lines of d that differ from those of path on the disk (or that it has
// beyond them), line against line; the text streams drop CRs, and so does
// the comparison on the side in memory.
void goster(const char *path, const Kayit *d)
{
    gercek = 1;
    TFILE *eski = tf_open(path, "rt");
    gercek = 0;
    const char *p = d->bas, *son = d->bas + d->uzun;
    int baslik = 0;
    while (p < son) {
        const char *bas = p;
        int farkli = 0, ce;
        for (;;) {
            int cy = p < son ? (unsigned char)*p : -1;
            if (cy == '\r') {
                p++;
                continue;
            }
            ce = eski ? tf_getc(eski) : -1;
            if (cy != ce)
                farkli = 1;
            if (cy < 0 || cy == '\n')
                break;
            p++;
            if (ce < 0 || ce == '\n') {
                while (p < son && *p != '\n')
                    p++;
                break;
            }
        }
        while (ce >= 0 && ce != '\n')
            ce = tf_getc(eski);
        if (farkli) {
            if (!baslik) {
                yaz(path, str_len(path));
                yaz(":\r\n", 3);
                baslik = 1;
            }
            int n = (int)(p - bas);
            if (n > 0 && bas[n - 1] == '\r')
                n--;
            yaz("+ ", 2);
            yaz(bas, n);
            yaz("\r\n", 2);
        }
        if (p < son)
            p++;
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

// A rename in the picture: what the run wrote or copied takes the new name.
// A file of the disk is not renamed (the core renames only what it wrote,
// but for a .BAK left by a run cut short, which the dry run leaves where
// it is).
int tasi(const char *from, const char *to)
{
    Kayit *a = bul(from);
    if (!a || !var(from) || var(to))
        return -1;
    Kayit *b = yeni(to);
    if (!b)
        return -1;
    b->tur = a->tur;
    b->bas = a->bas;
    b->uzun = a->uzun;
    a->tur = SILINDI;
    return 0;
}

// The dry run starts at the first file call when the request asks for it.
int deneme_mi()
{
    if (gercek)
        return 0;
    if (acik)
        return 1;
    const Istek *i = istek();
    if (!i || !i->deneme)
        return 0;
    if (dosint::mem_resize(0x1000) != 0) {
        yaz("LOMSAP: /DENE icin bellek yetmiyor\r\n", 36);
        dosint::terminate(1);
    }
    r = (Resim *)__stack_top;
    mem_fill(r, 0, (int)sizeof *r);
    ust = r->icerik;
    acik = 1;
    return 1;
}

} // namespace

extern "C" int __wrap__Z8raw_openPKci(const char *path, int how)
{
    if (!deneme_mi())
        return __real__Z8raw_openPKci(path, how);
    Kayit *k = bul(path);
    if (how == RAW_READ) {
        if (!k)
            return __real__Z8raw_openPKci(path, how);
        if (k->tur == KOPYA)
            return __real__Z8raw_openPKci(k->bas, how);
        if (k->tur != YAZILDI)
            return k->tur == DIZIN ? -DOSERR_ACCESS : -DOSERR_NOT_FOUND;
    } else {
        // DOS writes no read-only file and no directory, and a new file
        // only where no entry of that name stands.
        if (how == RAW_CREATE_NEW && var(path))
            return -DOSERR_EXISTS;
        int attr = k ? 0 : dosint::file_attributes(path);
        if ((k && k->tur == DIZIN) || (attr > 0 && (attr & (DOS_ATTR_READONLY | DOS_ATTR_DIR))))
            return -DOSERR_ACCESS;
        // Appending grows a file only while it is the last one written.
        int ekle = how == RAW_APPEND && k && k->tur == YAZILDI && k->bas + k->uzun == ust;
        k = yeni(path);
        if (!k)
            return -4;
        if (!ekle) {
            k->bas = ust;
            k->uzun = 0;
        }
        k->tur = YAZILDI;
    }
    for (int i = 0; i < TUTAMAKLAR; i++)
        if (!tut[i].k) {
            tut[i].k = k;
            tut[i].konum = 0;
            return TUTAMAK + i;
        }
    return -4;
}

extern "C" int __wrap__Z8raw_readiPci(int h, char *buf, int n)
{
    if (h < TUTAMAK)
        return __real__Z8raw_readiPci(h, buf, n);
    Tutamak &t = tut[h - TUTAMAK];
    int i = 0;
    for (; i < n && t.konum < t.k->uzun; i++)
        buf[i] = t.k->bas[t.konum++];
    return i;
}

extern "C" int __wrap__Z9raw_writeiPKci(int h, const char *buf, int n)
{
    if (h < TUTAMAK)
        return __real__Z9raw_writeiPKci(h, buf, n);
    Kayit *k = tut[h - TUTAMAK].k;
    // Only the file written last can grow; a full memory is a full disk.
    if (k->bas + k->uzun != ust || (char *)0xFFF0 - ust < n)
        return 0;
    for (int i = 0; i < n; i++)
        *ust++ = buf[i];
    k->uzun += n;
    return n;
}

extern "C" int __wrap__Z9raw_closei(int h)
{
    if (h < TUTAMAK)
        return __real__Z9raw_closei(h);
    tut[h - TUTAMAK].k = 0;
    return 0;
}

extern "C" int __wrap__Z11file_removePKc(const char *path)
{
    if (!deneme_mi())
        return __real__Z11file_removePKc(path);
    int attr = bul(path) ? 0 : dosint::file_attributes(path);
    if (!var(path) || (attr > 0 && (attr & DOS_ATTR_READONLY)))
        return -1;
    Kayit *k = yeni(path);
    if (!k)
        return -1;
    k->tur = SILINDI;
    return 0;
}

extern "C" int __wrap__Z11file_renamePKcS0_(const char *from, const char *to)
{
    if (!deneme_mi())
        return __real__Z11file_renamePKcS0_(from, to);
    return tasi(from, to);
}

extern "C" int __wrap__Z11file_existsPKc(const char *path)
{
    if (!deneme_mi())
        return __real__Z11file_existsPKc(path);
    return var(path);
}

// The directory md made is found by its name, as a directory.
extern "C" int __wrap__Z13dos_findfirstPKciP8dos_find(const char *pattern, int attr, dos_find *f)
{
    Kayit *k;
    if (deneme_mi() && (attr & DOS_ATTR_DIR) && (k = bul(pattern)) && k->tur == DIZIN) {
        str_ncopy(f->name, k->yol + dizin_sonu(k->yol), 12);
        f->attr = DOS_ATTR_DIR;
        return 0;
    }
    return __real__Z13dos_findfirstPKciP8dos_find(pattern, attr, f);
}

// The commands of the install, "md c:\net", "copy/y SOURCE c:\net" and
// "ren PATH NAME", change the picture in a dry run.
extern "C" int __wrap__Z11dos_commandPKc(const char *line)
{
    if (!deneme_mi())
        return __real__Z11dos_commandPKc(line);
    // The two paths after the command word and its switch.
    char s[128];
    str_ncopy(s, line, sizeof s - 1);
    char *a = s;
    while (*a && *a != ' ')
        a++;
    if (!*a)
        return 0;
    *a++ = 0;
    char *b = a;
    while (*b && *b != ' ')
        b++;
    if (*b)
        *b++ = 0;
    str_upper(s);
    int d = dizin_sonu(a);
    char hedef[80];
    if (str_cmp(s, "MD") == 0) {
        Kayit *k = dosint::file_attributes(a) < 0 ? yeni(a) : 0;
        if (k)
            k->tur = DIZIN;
    } else if (str_cmp(s, "COPY/Y") == 0) {
        // Into the directory b, under the source's name; reads go to the
        // source, whose path is kept beside the bytes written.
        str_format(hedef, sizeof hedef, "%s\\", b);
        str_format(hedef + str_len(hedef), (int)sizeof hedef - str_len(hedef), "%s", a + d);
        Kayit *k = yeni(hedef);
        int n = str_len(a) + 1;
        if (k && (char *)0xFFF0 - ust >= n) {
            k->tur = KOPYA;
            k->bas = str_copy(ust, a);
            ust += n;
        }
    } else if (str_cmp(s, "REN") == 0) {
        str_ncopy(hedef, a, d);
        str_format(hedef + d, (int)sizeof hedef - d, "%s", b);
        tasi(a, hedef);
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
    for (const char *yol : dosyalar) {
        Kayit *k = bul(yol);
        if (k && k->tur == YAZILDI)
            goster(yol, k);
    }
}
