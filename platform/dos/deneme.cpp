// The dry run of the DOS program (/DENE), and the commands of a run without
// the screen.
//
// The dry run changes nothing on any disk. The core's file calls (raw_open
// to raw_close, file_remove, file_rename, file_exists, dos_command) reach
// files.cpp and exec.cpp through the linker's --wrap (dos.cmake); while the
// dry run is on, these wrappers keep the changes in memory instead: the
// file being written (a .BAK), the files removed, and the files copied into
// C:\NET (read from their source). When a written file is renamed into its
// place, its lines that differ from the file there now are printed. The
// memory is the rest of the program's 64 KiB segment above the stack, taken
// back from DOS for the dry run only (it runs no command).
#include "../backend.h"
#include "../platform.h"
#include "../str.h"
#include "dosint.h"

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
}

namespace {

enum { YOL = 32, SILINEN = 8, KOPYA = 64, TUTAMAK = 0x7000 };

// In the memory above the stack.
struct Resim {
    char bellekte[YOL];          // the file written in memory ("" none)
    char silinen[SILINEN][YOL];  // files removed
    char kaynak[YOL];            // the directory the copies come from
    char kopya[KOPYA][13];       // names copied into C:\NET
    char icerik[1];              // the written file's bytes, up to ust
};

char acik;
char gercek;                     // the disk itself is read (to show a file)
char dogrudan;                   // the file in memory was written under its own name
Resim *r;
char *ust;
unsigned konum;                  // of the one memory handle
char tutuluyor;                  // the memory handle is open

const char CNET[] = "C:\\NET\\";

// Non-zero when path names the same file as ad (both as the core writes them).
int ayni(const char *ad, const char *path)
{
    char a[YOL];
    if (str_len(path) >= YOL)
        return 0;
    str_copy(a, path);
    str_upper(a);
    return str_cmp(ad, a) == 0;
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

void ekle(char *yer, const char *path)
{
    str_ncopy(yer, path, YOL - 1);
    str_upper(yer);
}

int var(const char *path)
{
    if (ayni(r->bellekte, path))
        return 1;
    if (silinen(path))
        return 0;
    return kopya(path) || __real__Z11file_existsPKc(path);
}

void unut(const char *path)
{
    if (char *s = silinen(path))
        *s = 0;
}

void yaz(const char *s, int n)
{
    dosint::file_write(1, s, n);
}

// The written file's lines that differ from those of path on the disk (or
// that it has beyond them), line against line.
void goster(const char *path)
{
    gercek = 1;
    TFILE *eski = tf_open(path, "rt");
    gercek = 0;
    const char *p = r->icerik;
    int baslik = 0;
    while (p < ust) {
        const char *bas = p;
        int farkli = 0, ce;
        for (;;) {
            int cy = p < ust ? (unsigned char)*p : -1;
            // The text streams drop CRs: so do we, on the new side.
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
                while (p < ust && *p != '\n')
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
        if (p < ust)
            p++;
    }
    if (eski)
        tf_close(eski);
}

int tasi(const char *from, const char *to)
{
    if (!ayni(r->bellekte, from) || var(to))
        return -1;
    goster(to);
    dogrudan = 0;
    ekle(r->bellekte, to);
    unut(to);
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
    if (how == RAW_READ) {
        if (ayni(r->bellekte, path))
            ;
        else if (silinen(path))
            return -DOSERR_NOT_FOUND;
        else if (char *k = kopya(path)) {
            char kaynak[YOL + 13];
            str_format(kaynak, YOL, "%s", r->kaynak);
            str_format(kaynak + str_len(kaynak), 13, "%s", k);
            return __real__Z8raw_openPKci(kaynak, how);
        } else
            return __real__Z8raw_openPKci(path, how);
    } else {
        // DOS writes no read-only file and no directory.
        int attr = dosint::file_attributes(path);
        if (!var(path) || attr < 0)
            attr = 0;
        if (attr & (DOS_ATTR_READONLY | DOS_ATTR_DIR))
            return -DOSERR_ACCESS;
        if (!(how == RAW_APPEND && ayni(r->bellekte, path)))
            ust = r->icerik;
        ekle(r->bellekte, path);
        unut(path);
        dogrudan = 1;
    }
    if (tutuluyor)
        return -4;
    tutuluyor = 1;
    konum = 0;
    return TUTAMAK;
}

extern "C" int __wrap__Z8raw_readiPci(int h, char *buf, int n)
{
    if (h != TUTAMAK)
        return __real__Z8raw_readiPci(h, buf, n);
    int i = 0;
    for (; i < n && r->icerik + konum < ust; i++)
        buf[i] = r->icerik[konum++];
    return i;
}

extern "C" int __wrap__Z9raw_writeiPKci(int h, const char *buf, int n)
{
    if (h != TUTAMAK)
        return __real__Z9raw_writeiPKci(h, buf, n);
    if ((char *)0xFFF0 - ust < n)
        return 0;                          // as a full disk
    for (int i = 0; i < n; i++)
        *ust++ = buf[i];
    return n;
}

extern "C" int __wrap__Z9raw_closei(int h)
{
    if (h != TUTAMAK)
        return __real__Z9raw_closei(h);
    tutuluyor = 0;
    return 0;
}

extern "C" int __wrap__Z11file_removePKc(const char *path)
{
    if (!deneme_mi())
        return __real__Z11file_removePKc(path);
    if (ayni(r->bellekte, path)) {
        r->bellekte[0] = 0;
        return 0;
    }
    int attr = dosint::file_attributes(path);
    if (!var(path) || (attr >= 0 && (attr & DOS_ATTR_READONLY)))
        return -1;
    for (char *s : r->silinen)
        if (!*s) {
            ekle(s, path);
            return 0;
        }
    return -1;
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

// The commands of the install: "md c:\net", "copy/y SOURCE c:\net" and
// "ren PATH NAME". In a real run without the screen the command's own
// messages go to NUL (the report tells each step).
extern "C" int __wrap__Z11dos_commandPKc(const char *line)
{
    if (!deneme_mi()) {
        if (!tty_off)
            return __real__Z11dos_commandPKc(line);
        int eski = dosint::handle_dup(1);
        int nul = dosint::file_open("NUL", 1);
        if (nul >= 0)
            dosint::handle_force(nul, 1);
        int sonuc = __real__Z11dos_commandPKc(line);
        if (eski >= 0) {
            dosint::handle_force(eski, 1);
            dosint::file_close(eski);
        }
        if (nul >= 0)
            dosint::file_close(nul);
        return sonuc;
    }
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
    int d = str_len(a);
    while (d > 0 && a[d - 1] != '\\')
        d--;
    if (str_cmp(s, "COPY/Y") == 0) {
        if (!__real__Z11file_existsPKc(a))
            return 0;
        str_ncopy(r->kaynak, a, d < YOL - 1 ? d : YOL - 1);
        unut(a);
        char hedef[YOL + 13];
        str_format(hedef, YOL, "%s", CNET);
        str_format(hedef + 7, 13, "%s", a + d);
        unut(hedef);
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

// A file written under its own name (not through a .BAK) is shown at the end.
void deneme_goster()
{
    if (acik && dogrudan && r->bellekte[0])
        goster(r->bellekte);
}
