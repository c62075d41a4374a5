// What the dry run takes of the host (dryrun.cpp), as far as tests reach it.
#ifndef LOMSAP_HOST_DRYRUN_H
#define LOMSAP_HOST_DRYRUN_H

#include <sys/statvfs.h>

namespace host {

// The free bytes that statvfs's answer st gives a process (root: the
// blocks kept back for root too), and in *blok the block in which files
// take them; both 0 when the answer does not tell the size.
unsigned long space_of(const struct statvfs &st, bool root, unsigned long *blok);

} // namespace host

#endif
