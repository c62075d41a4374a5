// Raw file I/O under the shared text streams, and removal and rename of a
// file, on DOS handles.
#include "../backend.h"
#include "../overlay.h"
#include "../platform.h"
#include "dosint.h"
#include "files.h"
#include "../str.h"

// The handle of the new file being written (RAW_CREATE_NEW; the install
// writes one at a time): a rewrite's new content, which must be on the
// disk before the old file goes.
static int new_file = -1;

int disk_open(const char *path, int how)
{
    if (how == RAW_READ)
        return dosint::file_open(path, 0);
    int h = dosint::file_create_new(path);
    if (h >= 0)
        new_file = h;
    return h;
}

int disk_read(int h, char *buf, int n)
{
    return dosint::file_read(h, buf, n);
}

int disk_write(int h, const char *buf, int n)
{
    // A write of 0 bytes would cut the file at its position (int 21h 40h
    // with CX = 0 truncates); there is nothing to write.
    if (n <= 0)
        return 0;
    // DOS reports a full disk as a short count, which the caller takes as a failure.
    return dosint::file_write(h, buf, n);
}

// A new file is committed before its handle goes (int 21h 68h): a commit
// that fails (a write DOS had held back and the disk refused) fails the
// close. A DOS before 3.3 has no commit: there the close updates the
// directory entry and the disk reset after it writes everything out.
int disk_close(int h)
{
    if (h != new_file)
        return dosint::file_close(h);
    new_file = -1;
    int rc = dosint::file_commit(h) | dosint::file_close(h);
    dosint::disk_reset();
    return rc;
}

// A read-only file is kept: DOS itself refuses to remove one, but not every
// DOS (an emulator's may not), so the attribute is asked first.
int disk_remove(const char *path)
{
    int attr = file_attr(path);
    if (attr >= 0 && (attr & DOS_ATTR_READONLY))
        return -1;
    return dosint::file_delete(path) < 0 ? -1 : 0;
}

int disk_rename(const char *from, const char *to)
{
    return dosint::file_rename(from, to) < 0 ? -1 : 0;
}

// An entry that is neither a directory nor a volume label is a file, and
// DOS opens every file for reading.
int file_attr(const char *path)
{
    int attr = dosint::file_attributes(path);
    return attr >= 0 && !(attr & (DOS_ATTR_DIR | DOS_ATTR_VOLUME)) ? attr : -1;
}

int disk_exists(const char *path)
{
    return file_attr(path) >= 0;
}

// By their canonical names: two paths that DOS resolves to the same drive,
// directory and name are one file (a copy from net\ started in C:\ finds
// C:\NET under both names).
int disk_same(const char *a, const char *b)
{
    GECICI_VERI static char na[128], nb[128];
    if (dosint::file_truename(a, na) != 0 || dosint::file_truename(b, nb) != 0)
        return 0;
    return str_cmp(na, nb) == 0 && disk_exists(a);
}


// For the dry run's diff, which reads each file from the offset it asks.
DENEME_KODU int disk_seek(int h, unsigned long at)
{
    return dosint::file_seek(h, at, 0) < 0 ? -1 : 0;
}

// The position moves to the end: the diff asks for each offset it reads.
DENEME_KODU unsigned long disk_boy(int h)
{
    long n = dosint::file_seek(h, 0, 2);
    return n < 0 ? 0 : (unsigned long)n;
}

// DOS names a file of drive C by its DOS path, of which the dry run makes
// the diff's name itself.
DENEME_KODU int disk_adi(const char *, char *, int)
{
    return 0;
}
