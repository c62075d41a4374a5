// Whether two DOS paths are one file on the host: the same device and
// inode, so that a name reached through a link or another spelling counts.
#include "host.h"
#include "../platform.h"

#include <sys/stat.h>

using namespace host;

int file_same(const char *a, const char *b)
{
    Resolved ra = resolve(a), rb = resolve(b);
    if (!ra.ok || !ra.exists || !rb.ok || !rb.exists)
        return 0;
    struct stat sa, sb;
    if (stat(ra.host.c_str(), &sa) != 0 || stat(rb.host.c_str(), &sb) != 0)
        return 0;
    return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
