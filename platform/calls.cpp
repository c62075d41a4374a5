// The platform's file, command and search calls (platform.h, backend.h's
// raw files): each goes to the backend's disk_ call of the same job, or,
// while a dry run is on, to its picture of drive C (deneme.cpp), which
// changes nothing on any disk.
#include "backend.h"
#include "overlay.h"
#include "platform.h"

int raw_open(const char *path, int how)
{
    return deneme_acik ? deneme_open(path, how) : disk_open(path, how);
}

int raw_read(int h, char *buf, int n)
{
    return h < DENEME_TUTAMAK ? disk_read(h, buf, n) : deneme_read(h, buf, n);
}

int raw_write(int h, const char *buf, int n)
{
    return h < DENEME_TUTAMAK ? disk_write(h, buf, n) : deneme_write(h, buf, n);
}

int raw_close(int h)
{
    return h < DENEME_TUTAMAK ? disk_close(h) : deneme_close(h);
}

int file_remove(const char *path)
{
    return deneme_acik ? deneme_remove(path) : disk_remove(path);
}

int file_rename(const char *from, const char *to)
{
    return deneme_acik ? deneme_rename(from, to) : disk_rename(from, to);
}

int file_commit(const char *yeni, const char *dosya, const char *ren)
{
    return deneme_acik ? deneme_commit(yeni, dosya, ren) : disk_commit(yeni, dosya, ren);
}

#if !defined(LOMSAP_DOS)
// A dry run leaves them: they are no file of the picture.
void copy_leftovers_remove()
{
    if (!deneme_acik)
        disk_copy_leftovers_remove();
}
#endif

int file_exists(const char *path)
{
    return deneme_acik ? deneme_exists(path) : disk_exists(path);
}

int file_same(const char *a, const char *b)
{
    return deneme_acik ? deneme_same(a, b) : disk_same(a, b);
}

#if !defined(LOMSAP_DOS)
namespace {
int komut_sonucu;              // what the dry run's last command would have done
}
#endif

int dos_command(const char *line)
{
    if (!deneme_acik)
        return disk_command(line);
#if !defined(LOMSAP_DOS)
    komut_sonucu = deneme_command(line);
#else
    deneme_command(line);
#endif
    return 0;
}

#if !defined(LOMSAP_DOS)
// The host tells what its commands did, and a dry run what they would do
// (DOS tells neither: platform.h).
int dos_command_result()
{
    return deneme_acik ? komut_sonucu : disk_command_result();
}
#endif

int dos_findfirst(const char *pattern, int attr, dos_find *f)
{
    return deneme_acik ? deneme_findfirst(pattern, attr, f) : disk_findfirst(pattern, attr, f);
}

int dos_findnext(dos_find *f)
{
    return deneme_acik ? deneme_findnext(f) : disk_findnext(f);
}

#if !defined(LOMSAP_DOS)
// A dry run's search of a path it changed gives one entry, and no more.
int dos_find_stands(const dos_find *f)
{
    return deneme_acik && f->priv[sizeof f->priv - 1] ? 0 : disk_find_stands(f);
}
#endif
