// The commit step's last move on DOS, made of the backend's own file calls
// (a dry run makes its own, in ../deneme.cpp).
#include "../backend.h"
#include "dosint.h"
#include "files.h"

// The disk reset answers nothing: a write it could not make goes to the
// critical-error handler, which fails it, and the reset returns as after
// a complete one. So DOS cannot tell the program of a failed flush here;
// a new file's commit (int 21h 68h, files.cpp) can, and is checked.
int disk_flush()
{
    dosint::disk_reset();
    return 0;
}

// A rename cannot replace a name on FAT: the old file goes, and the new one
// takes its name at once, by the program itself (int 21h 41h and 56h back
// to back, so that a power cut finds the name missing only for the few
// sector writes between them); the interpreter's ren is the fallback for a
// DOS whose direct rename fails. Whatever came before (the new file's name)
// is on the disk before the old file goes, and the new name after.
int disk_commit(const char *yeni, const char *dosya, const char *ren)
{
    disk_flush();
    // A read-only file stays (disk_remove refuses it). Where something
    // other than a file stands under the name (a directory), the rename
    // below fails and nothing was removed.
    int attr = file_attr(dosya);
    int eski = attr >= 0;
    if (eski && disk_remove(dosya) != 0) {
        disk_remove(yeni);
        return -1;
    }
    if (disk_rename(yeni, dosya) != 0)
        disk_command(ren);
    // DOS makes the new file with the archive bit alone: a hidden or system
    // file (some installers make CONFIG.SYS so) gets those back, once it
    // has the name (an interpreter's ren may not find a hidden file). Should
    // DOS refuse, the file keeps its new content as an ordinary file.
    attr &= DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM;
    if (eski && attr)
        dosint::file_set_attributes(dosya, attr | DOS_ATTR_ARCHIVE);
    disk_flush();
    if (disk_exists(dosya) && !disk_exists(yeni))
        return 0;
    // Not put in place: yeni is kept only where it is all that is left of
    // the file, for the next run to give it the name.
    if (disk_exists(dosya) || !eski)
        disk_remove(yeni);
    return -1;
}
