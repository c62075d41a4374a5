// The commit step's last move on DOS. It calls the platform's own file
// calls, not DOS directly, so that in a dry run it acts on the picture of
// the disk (deneme.cpp stands between the core and those calls).
#include "../platform.h"
#include "dosint.h"

void disk_flush()
{
    dosint::disk_reset();
}

// A rename cannot replace a name on FAT: the old file goes, and the new one
// takes its name at once, by the program itself; the interpreter's ren is
// the fallback for a DOS whose direct rename fails.
int file_commit(const char *yeni, const char *dosya, const char *ren)
{
    if (file_exists(dosya) && file_remove(dosya) != 0) {
        file_remove(yeni);
        return -1;
    }
    if (file_rename(yeni, dosya) != 0)
        dos_command(ren);
    disk_flush();
    if (file_exists(dosya) && !file_exists(yeni))
        return 0;
    if (file_exists(dosya))
        file_remove(yeni);
    return -1;
}
