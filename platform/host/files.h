// What the host's files and its built-in commands share (files.cpp): whole
// writes, the renames DOS allows, and the flushes that a power cut must not
// undo.
#ifndef LOMSAP_HOST_FILES_H
#define LOMSAP_HOST_FILES_H

#include "drive.h"

#include <cstddef>
#include <string>

namespace host {

// Writes all n bytes, again after an interruption; false on a failed write.
bool write_all(int fd, const char *p, size_t n);
// Reads n bytes at offset at (pread, EINTR retried); false on an error or
// an end of file before them.
bool read_all(int fd, unsigned long long at, void *p, size_t n);

// What a power cut must not lose is flushed in passes: a directory that got
// a new name is noted (name_changed) and flushed by flush_dirs; a copied
// file is noted (copy_made) and its file system's data waited for by
// flush_copies, which disk_flush runs after the install's copies and every
// commit runs first. Both run at the end of the program. Each is false when
// the file system reported a write it could not make (flush_error: the
// last such error; EIO before any).
void name_changed(const Dir *d);
bool flush_dirs();
void copy_made(const Dir *d);
// A copy that replaces name in d, whole under the hidden name tmp beside
// it: renamed over name by the next flush_copies, once its data is on the
// disk. False (errno set) when it cannot be kept for that.
bool copy_pending(const Dir *d, const std::string &tmp, const std::string &name);
// Copies made since the last flush_copies.
bool copies_unflushed();
// Flushes the copies, then renames each pending replacement over its old
// file and flushes those directories; where the data could not be written
// out, the replacements are dropped and the old files stay. also: whether
// what was flushed with them (their directories) was written out. The report learns whether they were
// (copies_flushed, unattended.cpp), and the result is returned.
bool flush_copies(bool also = true);
int flush_error();

// Host rename used by file_rename and the interpreter's ren: the entry
// name of from to the name to.name of to.dir (an existing entry there is
// refused, as DOS refuses it).
bool rename_entry(const Where &from, const Where &to);
// The entry name of d cannot go or be replaced, whatever its mode bits: an
// immutable or append-only directory or file, a sticky directory and
// another user's file, a mount point.
bool name_kept(const Dir *d, const std::string &name);

} // namespace host

#endif
