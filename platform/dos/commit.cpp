// The commit step's last move on DOS, made of the backend's own file calls
// (a dry run makes its own, in ../deneme.cpp).
#include "../backend.h"
#include "../str.h"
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

// A rename cannot replace a name on FAT. The old file is first set aside
// under a third name of the program's own (NAME.$$X, yeni with its last
// letter x), the new one then takes the name at once (int 21h 56h twice,
// each one directory sector), and only then is the old one removed, whose
// freed clusters are the only write to the allocation tables: a power cut
// finds the name missing only between the two renames, and the next run's
// start gives the name back (the new content from NAME.$$Y, else the old
// from NAME.$$X). The interpreter's ren is the fallback for a DOS whose
// direct rename fails. Whatever came before (the new file's name) is on
// the disk before the old file goes aside, and the new name before the
// old file is removed.
int disk_commit(const char *yeni, const char *dosya, const char *ren)
{
    disk_flush();
    static char kenar[24];
    str_copy(kenar, yeni)[str_len(yeni) - 1] = 'x';
    // A read-only file stays (as DOS keeps it from removal). Where
    // something other than a file stands under the name (a directory), the
    // rename below fails and nothing was set aside.
    int attr = file_attr(dosya);
    int eski = attr >= 0;
    if (eski && ((attr & DOS_ATTR_READONLY) || disk_rename(dosya, kenar) != 0)) {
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
    // The old file takes its name back where the new one did not get it,
    // and goes where it did (DOS renames onto no name that stands).
    if (disk_rename(kenar, dosya) != 0)
        disk_remove(kenar);
    disk_flush();
    if (disk_exists(dosya) && !disk_exists(yeni))
        return 0;
    // Not put in place: yeni is kept only where it is all that is left of
    // the new content and the name is missing, for the next run.
    if (disk_exists(dosya) || !eski)
        disk_remove(yeni);
    return -1;
}
