// Whether two DOS paths are one file on the host: the same device and
// inode, so that a name reached through a link or another spelling counts.
// Only files within drive C or the start directory are looked at.
#include "drive.h"
#include "../backend.h"

using namespace host;

int disk_same(const char *a, const char *b)
{
    Where wa = locate(a);
    if (!wa.node || kind_of(wa.dir, *wa.node) != K_FILE || !stat_node(wa.dir, *wa.node))
        return 0;
    dev_t dev = wa.node->dev;
    ino_t ino = wa.node->ino;
    // b's look-up may read another directory, which leaves a's entry alone.
    Where wb = locate(b);
    if (!wb.node || kind_of(wb.dir, *wb.node) != K_FILE || !stat_node(wb.dir, *wb.node))
        return 0;
    return wb.node->dev == dev && wb.node->ino == ino;
}
