// The install's two commands, run by the program itself where the command
// interpreter cannot be loaded for want of memory (EXEC error 8, exec.cpp):
// "md DIR" and "copy[/y] SOURCE DIR". A copy is made as COPY makes it: the
// target created (or emptied) in place, the source's bytes written to it,
// the source's time of last write given to it, and a target cut short by a
// failure removed. Its buffer lies in memory that the interpreter would have
// had (past the stack). The result is what DOS answered, so that the install's verdict on
// each copy is a fact.
#include "../backend.h"
#include "../platform.h"
#include "../str.h"
#include "dosint.h"

// The buffer of the copies: where the dry run's code lies, which no run
// that runs a command runs (lomsap.ld); the program holds that memory
// again when a command has ended (exec.cpp).
extern "C" char __kopya_tampon[], __kopya_boy[];

namespace {

// int 21h AX=5700h / 5701h: the time of last write of handle BX (CX the
// time, DX the date), read into or set from t.
int file_time(int h, int al, u16 *t)
{
    int a = 0x5700 | al;
    bool cf;
    asm volatile("int $0x21"
                 : "+a"(a), "=@ccc"(cf), "+c"(t[0]), "+d"(t[1])
                 : "b"(h)
                 : "memory");
    return cf ? -1 : 0;
}

// int 21h AH=39h: make the directory DS:DX.
int make_dir(const char *path)
{
    int a = 0x3900;
    bool cf;
    asm volatile("int $0x21" : "+a"(a), "=@ccc"(cf) : "d"(path) : "memory");
    return cf ? (a & 0xFFFF) : 0;
}

// Copies kaynak into the directory dizin under its own name. 0, or the DOS
// error code it failed with; a write that found no room is a failure like
// any other (DOSERR_FAILURE): the DOS report has no words for a full disk.
int kopya(const char *kaynak, const char *dizin)
{
    GECICI_VERI static char hedef[80];
    const char *ad = kaynak;
    for (const char *p = kaynak; *p; p++)
        if (*p == '\\' || *p == ':')
            ad = p + 1;
    int k = str_format(hedef, sizeof hedef, "%s\\", dizin);
    str_format(hedef + k, sizeof hedef - k, "%s", ad);
    int hs = dosint::file_open(kaynak, 0);
    if (hs < 0)
        return -hs;
    u16 zaman[2] = {0, 0};
    int zamanli = file_time(hs, 0, zaman) == 0;
    int hd = dosint::file_create(hedef);
    int hata = hd < 0 ? -hd : 0;
    while (!hata) {
        int n = dosint::file_read(hs, __kopya_tampon, (int)(unsigned long)__kopya_boy);
        if (n <= 0) {
            hata = -n;
            break;
        }
        int w = dosint::file_write(hd, __kopya_tampon, n);
        if (w != n)
            hata = w < 0 ? -w : (int)DOSERR_FAILURE;
    }
    if (hd >= 0) {
        if (!hata && zamanli)
            file_time(hd, 1, zaman);
        if (dosint::file_close(hd) < 0 && !hata)
            hata = DOSERR_FAILURE;
        if (hata)
            dosint::file_delete(hedef);
    }
    dosint::file_close(hs);
    return hata;
}

} // namespace

int kendi_komut(const char *line)
{
    if (line[0] == 'm')
        return make_dir(line + 3);
    if (line[0] != 'c')
        return DOSERR_FAILURE;
    // "copy/y SOURCE DIR" or "copy SOURCE DIR".
    GECICI_VERI static char kaynak[80];
    const char *p = line + 4;
    if (*p == '/')
        p += 2;
    while (*p == ' ')
        p++;
    int n = 0;
    while (*p && *p != ' ' && n < (int)sizeof kaynak - 1)
        kaynak[n++] = *p++;
    kaynak[n] = 0;
    while (*p == ' ')
        p++;
    return kopya(kaynak, p);
}
