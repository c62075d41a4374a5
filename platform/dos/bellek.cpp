// What the dry run (../deneme.cpp) takes of DOS, for the dry run only (it
// runs no command): for its bookkeeping the rest of the program's 64 KiB
// segment above the stack and the dry run's code (lomsap.ld); for the bytes it would
// write the largest block of memory DOS still has, reached by segment
// (the store's byte at lies at paragraph at / 16 of it). Where either is
// full, the dry run ends with a message and errorlevel 1.
#include "../backend.h"
#include "../overlay.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"

// The end of the dry run's code above the stack (lomsap.ld).
extern "C" char __deneme_end[];

namespace {
DENEME_VERI u16 depo;                // the store's segment
DENEME_VERI unsigned long depo_boy;  // its bytes (0: DOS had none)
}

DENEME_KODU char *deneme_bellek(unsigned long *n)
{
    if (dosint::mem_resize(0x1000) != 0)
        deneme_yetmez();
    u16 p = 0xFFFF;
    dosint::mem_alloc(&p);
    int s = dosint::mem_alloc(&p);
    if (s > 0) {
        depo = (u16)s;
        depo_boy = p * 16UL;
    }
    *n = (unsigned long)((char *)0xFFF0 - __deneme_end) & ~15UL;
    return __deneme_end;
}

DENEME_KODU int deneme_sakla(unsigned long at, const char *buf, int n)
{
    if (at + n > depo_boy)
        return -1;
    dosint::far_put((u16)(depo + (at >> 4)), (u16)(at & 15), buf, (u16)n);
    return n;
}

DENEME_KODU int deneme_getir(unsigned long at, char *buf, int n)
{
    dosint::far_get((u16)(depo + (at >> 4)), (u16)(at & 15), buf, (u16)n);
    return n;
}

DENEME_KODU void deneme_yetmez()
{
    DENEME_SABIT static const char metin[] = "LOMSAP: /DENE bu kurulumu bellekte deneyemiyor\r\n";
    rapor_yaz(metin, sizeof metin - 1);
    dos_exit(1);
}

// To the program's own standard output: handle 1 is NUL while it runs.
DENEME_KODU void rapor_yaz(const char *text, int n)
{
    handles_report(text, n);
}

// DOS tells a file's kind and read-only bit by its attributes; whether a
// disk is write-protected it tells only when a write fails.
DENEME_KODU int disk_durum(const char *path)
{
    int a = dosint::file_attributes(path);
    if (a < 0)
        return a == -DOSERR_PATH_NOT_FOUND ? DISK_YOLSUZ : DISK_YOK;
    return a & DOS_ATTR_DIR ? DISK_DIZIN : a & DOS_ATTR_VOLUME ? DISK_DIGER
         : DISK_DOSYA | (a & DOS_ATTR_READONLY) << 3;
}

DENEME_KODU unsigned long disk_bos(const char *, unsigned long *blok)
{
    return dosint::disk_free(3, blok);
}

