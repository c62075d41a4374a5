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

enum { YOL = 32, DOSYA = 8, SILINEN = 8, KOPYA = 64, TUTAMAK = 0x7000, TUTAMAKLAR = 2 };

// A file the dry run wrote, in memory.
struct Dosya {
    char yol[YOL];               // upper case; "" a free entry
    char *bas;
    unsigned uzun;
};

// In the memory above the stack.
struct Resim {
    Dosya dosya[DOSYA];
    char silinen[SILINEN][YOL];  // files removed
    char kaynak[YOL];            // the directory the copies come from
    char dizin[YOL];             // the directory md made ("" none)
    char kopya[KOPYA][13];       // names copied into C:\NET
    char icerik[1];              // the written files' bytes, up to ust
};

struct Tutamak {
    Dosya *d;                    // 0: free
    unsigned konum;
};

char acik;
char gercek;                     // the disk itself is read (to show a file)
Resim *r;
char *ust;
Tutamak tut[TUTAMAKLAR];

const char CNET[] = "C:\\NET\\";

// Non-zero when path names the same file as ad (upper case).
int ayni(const char *ad, const char *path)
{
    char a[YOL];
    if (str_len(path) >= YOL)
        return 0;
    str_copy(a, path);
    str_upper(a);
    return str_cmp(ad, a) == 0;
}

void ad_koy(char *yer, const char *path)
{
    str_ncopy(yer, path, YOL - 1);
    str_upper(yer);
}

Dosya *bellekte(const char *path)
{
    for (Dosya &d : r->dosya)
        if (d.yol[0] && ayni(d.yol, path))
            return &d;
    return 0;
}

char *silinen(const char *path)
{
    for (char *s : r->silinen)
        if (*s && ayni(s, path))
            return s;
    return 0;
}

// The copy of path, or 0: C:\NET\ and a name copied there.
char *kopya(const char *path)
{
    for (int i = 0; i < 7; i++)
        if (chr_upper(path[i]) != CNET[i])
            return 0;
    for (char *k : r->kopya)
        if (*k && ayni(k, path + 7))
            return k;
    return 0;
}

int var(const char *path)
{
    if (bellekte(path))
        return 1;
    if (silinen(path))
        return 0;
    return kopya(path) || __real__Z11file_existsPKc(path);
}

// Takes path out of the files removed, or the written ones, or both.
void unut(const char *path, int yazilan)
{
    if (char *s = silinen(path))
        *s = 0;
    Dosya *d;
    if (yazilan && (d = bellekte(path)))
        d->yol[0] = 0;
}

int sil(const char *path)
{
    for (char *s : r->silinen)
        if (!*s) {
            ad_koy(s, path);
            return 0;
        }
    return -1;
}

// To the program's own standard output: handle 1 is NUL while it runs.
void yaz(const char *s, int n)
{
    handles_report(s, n);
}

// The lines of d that differ from those of path on the disk (or that it has
// beyond them), line against line; the text streams drop CRs, and so does
// the comparison on the side in memory.
void goster(const char *path, const Dosya *d)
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

// A rename in the picture: a written file takes the new name. A file of the
// disk is not renamed (the core renames only what it wrote, but for a .BAK
// left by a run cut short, which the dry run then leaves where it is).
int tasi(const char *from, const char *to)
{
    if (!var(from) || var(to))
        return -1;
    unut(to, 1);
    if (Dosya *d = bellekte(from)) {
        ad_koy(d->yol, to);
        return 0;
    }
    return -1;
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
        dos_exit(1);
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
    Dosya *d = bellekte(path);
    if (how == RAW_READ) {
        if (d)
            ;
        else if (silinen(path))
            return -DOSERR_NOT_FOUND;
        else if (char *k = kopya(path)) {
            char kaynak[YOL + 13];
            str_copy(kaynak, r->kaynak);
            str_copy(kaynak + str_len(kaynak), k);
            return __real__Z8raw_openPKci(kaynak, how);
        } else
            return __real__Z8raw_openPKci(path, how);
    } else {
        // DOS writes no read-only file and no directory, and a new file
        // only where no entry of that name stands.
        int attr = var(path) ? dosint::file_attributes(path) : 0;
        if (attr < 0)
            attr = 0;
        if (how == RAW_CREATE_NEW && var(path))
            return -DOSERR_EXISTS;
        if (!d && (attr & (DOS_ATTR_READONLY | DOS_ATTR_DIR)))
            return -DOSERR_ACCESS;
        if (!d) {
            for (Dosya &e : r->dosya)
                if (!e.yol[0]) {
                    d = &e;
                    break;
                }
            if (!d)
                return -4;
            ad_koy(d->yol, path);
            d->uzun = 0;
        }
        // Appending grows a file only while it is the last one written.
        if (!(how == RAW_APPEND && d->bas + d->uzun == ust)) {
            d->bas = ust;
            d->uzun = 0;
        }
        unut(path, 0);
    }
    for (int i = 0; i < TUTAMAKLAR; i++)
        if (!tut[i].d) {
            tut[i].d = d;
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
    for (; i < n && t.konum < t.d->uzun; i++)
        buf[i] = t.d->bas[t.konum++];
    return i;
}

extern "C" int __wrap__Z9raw_writeiPKci(int h, const char *buf, int n)
{
    if (h < TUTAMAK)
        return __real__Z9raw_writeiPKci(h, buf, n);
    Dosya *d = tut[h - TUTAMAK].d;
    // Only the file written last can grow; a full memory is a full disk.
    if (d->bas + d->uzun != ust || (char *)0xFFF0 - ust < n)
        return 0;
    for (int i = 0; i < n; i++)
        *ust++ = buf[i];
    d->uzun += n;
    return n;
}

extern "C" int __wrap__Z9raw_closei(int h)
{
    if (h < TUTAMAK)
        return __real__Z9raw_closei(h);
    tut[h - TUTAMAK].d = 0;
    return 0;
}

extern "C" int __wrap__Z11file_removePKc(const char *path)
{
    if (!deneme_mi())
        return __real__Z11file_removePKc(path);
    if (Dosya *d = bellekte(path)) {
        d->yol[0] = 0;
        return __real__Z11file_existsPKc(path) ? sil(path) : 0;
    }
    int attr = dosint::file_attributes(path);
    if (!var(path) || (attr >= 0 && (attr & DOS_ATTR_READONLY)))
        return -1;
    return sil(path);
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
    if (deneme_mi() && r->dizin[0] && ayni(r->dizin, pattern) && (attr & DOS_ATTR_DIR)) {
        str_ncopy(f->name, pattern + dizin_sonu(pattern), 12);
        str_upper(f->name);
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
    if (str_cmp(s, "MD") == 0) {
        if (dosint::file_attributes(a) < 0)
            ad_koy(r->dizin, a);
    } else if (str_cmp(s, "COPY/Y") == 0) {
        // The copies run before any file of C:\NET is written or removed.
        str_ncopy(r->kaynak, a, d < YOL - 1 ? d : YOL - 1);
        for (char *k : r->kopya)
            if (!*k || ayni(k, a + d)) {
                str_ncopy(k, a + d, 12);
                str_upper(k);
                break;
            }
    } else if (str_cmp(s, "REN") == 0) {
        char hedef[80];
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
    for (const char *yol : dosyalar)
        if (Dosya *d = bellekte(yol))
            goster(yol, d);
}
