// The dry run's picture of drive C (deneme.cpp) as the platform's calls
// (calls.cpp) reach it while a dry run is on: the same calls, on the
// picture instead of the disk.
#ifndef LOMSAP_OVERLAY_H
#define LOMSAP_OVERLAY_H

#include "platform.h"

// The code that only a dry run runs. The DOS build links it past what the
// program keeps while a command runs (lomsap.ld: above the stack; the
// entry code moves it there): a dry run runs no command. Such code is
// never inlined into code that is kept: the calls that kept code makes
// are DENEME_GIRIS.
// Its variables and constants go with it (DENEME_VERI, DENEME_SABIT).
#if defined(LOMSAP_DOS)
#define DENEME_KODU __attribute__((section(".deneme.text")))
#define DENEME_GIRIS __attribute__((section(".deneme.text"), noinline))
#define DENEME_VERI __attribute__((section(".deneme.data")))
#define DENEME_SABIT __attribute__((section(".deneme.rodata")))
#else
#define DENEME_KODU
#define DENEME_GIRIS
#define DENEME_VERI
#define DENEME_SABIT
#endif

// Set by deneme_ac (deneme.h): every call below goes to the picture.
extern char deneme_acik;
// A handle of a file in the picture is DENEME_TUTAMAK and its entry's
// number; a disk's handle is below it.
enum { DENEME_TUTAMAK = 0x40000000 };

int deneme_open(const char *path, int how);
int deneme_read(int h, char *buf, int n);
int deneme_write(int h, const char *buf, int n);
int deneme_close(int h);
int deneme_remove(const char *path);
int deneme_rename(const char *from, const char *to);
int deneme_commit(const char *yeni, const char *dosya, const char *ren);
int deneme_exists(const char *path);
int deneme_same(const char *a, const char *b);
// What the command would do to the picture, as dos_command_result tells it.
int deneme_command(const char *line);
int deneme_findfirst(const char *pattern, int attr, dos_find *f);
int deneme_findnext(dos_find *f);

#endif
