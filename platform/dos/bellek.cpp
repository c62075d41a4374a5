// What the dry run (../deneme.cpp) takes of DOS: the rest of the program's
// 64 KiB segment above the stack, taken back from DOS for the dry run only
// (it runs no command). The bytes it would write grow up from the stack;
// its bookkeeping takes the top quarter. Where either is full, the dry run
// ends with a message and errorlevel 1.
#include "../backend.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"

extern "C" char __stack_top[];

namespace {
char *const tepe = (char *)0xFFF0;
char *ust;               // the bookkeeping's memory; the store lies below it
}

char *deneme_bellek(unsigned long *n)
{
    if (dosint::mem_resize(0x1000) != 0)
        deneme_yetmez();
    *n = (unsigned long)(tepe - __stack_top) / 4 & ~15UL;
    ust = tepe - *n;
    return ust;
}

int deneme_sakla(unsigned long at, const char *buf, int n)
{
    if (at + n > (unsigned long)(ust - __stack_top))
        return -1;
    mem_copy(__stack_top + at, buf, n);
    return n;
}

int deneme_getir(unsigned long at, char *buf, int n)
{
    mem_copy(buf, __stack_top + at, n);
    return n;
}

void deneme_yetmez()
{
    static const char metin[] = "LOMSAP: /DENE bu kurulumu bellekte deneyemiyor\r\n";
    rapor_yaz(metin, sizeof metin - 1);
    dos_exit(1);
}

// To the program's own standard output: handle 1 is NUL while it runs.
void rapor_yaz(const char *text, int n)
{
    handles_report(text, n);
}

// DOS tells a file's kind and read-only bit by its attributes; whether a
// disk is write-protected it tells only when a write fails.
int disk_durum(const char *path)
{
    int a = dosint::file_attributes(path);
    if (a < 0)
        return a == -DOSERR_PATH_NOT_FOUND ? DISK_YOLSUZ : DISK_YOK;
    return a & DOS_ATTR_DIR ? DISK_DIZIN : a & DOS_ATTR_VOLUME ? DISK_DIGER
         : DISK_DOSYA | (a & DOS_ATTR_READONLY) << 3;
}

unsigned long disk_bos(const char *, unsigned long *blok)
{
    return dosint::disk_free(3, blok);
}

