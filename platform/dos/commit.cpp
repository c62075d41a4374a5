// The commit step's last move on DOS, made of the backend's own file calls
// (a dry run makes its own, in ../deneme.cpp).
#include "../backend.h"
#include "dosint.h"

void disk_flush()
{
    dosint::disk_reset();
}

// A rename cannot replace a name on FAT: the old file goes, and the new one
// takes its name at once, by the program itself; the interpreter's ren is
// the fallback for a DOS whose direct rename fails.
int disk_commit(const char *yeni, const char *dosya, const char *ren)
{
    if (disk_exists(dosya) && disk_remove(dosya) != 0) {
        disk_remove(yeni);
        return -1;
    }
    if (disk_rename(yeni, dosya) != 0)
        disk_command(ren);
    disk_flush();
    if (disk_exists(dosya) && !disk_exists(yeni))
        return 0;
    if (disk_exists(dosya))
        disk_remove(yeni);
    return -1;
}
