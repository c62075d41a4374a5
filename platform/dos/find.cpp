// Directory search with DOS find-first and find-next. The record's private
// bytes are the search's disk transfer area; it is made the DTA again
// before every call, since a command run in between (EXEC) moves the DTA
// to the child's PSP.
#include "../backend.h"
#include "../str.h"
#include "dosint.h"

enum { DTA_ATTR = 0x15, DTA_TIME = 0x16, DTA_DATE = 0x18, DTA_FSIZE = 0x1A, DTA_NAME = 0x1E, DTA_SIZE = 43 };
static_assert(sizeof(((dos_find *)0)->priv) >= DTA_SIZE, "dos_find holds a DTA");

static int deliver(dos_find *f, int rc)
{
    if (rc != 0)
        return rc;
    str_ncopy(f->name, (const char *)f->priv + DTA_NAME, 12);
    f->attr = f->priv[DTA_ATTR];
    f->wtime = *(const unsigned short *)(f->priv + DTA_TIME);
    f->wdate = *(const unsigned short *)(f->priv + DTA_DATE);
    f->size = *(const unsigned long *)(f->priv + DTA_FSIZE);
    return 0;
}

int disk_findfirst(const char *pattern, int attr, dos_find *f)
{
    dosint::set_dta(f->priv);
    return deliver(f, dosint::find_first(pattern, attr));
}

int disk_findnext(dos_find *f)
{
    dosint::set_dta(f->priv);
    return deliver(f, dosint::find_next());
}

int disk_entry(const char *path, dos_find *f)
{
    return disk_findfirst(path, DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM, f);
}
