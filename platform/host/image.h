// Drive C as a disk image file (image.cpp): a floppy or super-floppy image,
// or a hard-disk image with a master boot record, reached through mtools.
//
// The run works on a private directory that holds what the program reads
// of the image (the root's files and directories, C:\NET); at the end, what
// changed there is written into a working copy of the image beside it, the
// copy is checked and flushed, and it takes the image's place in one
// rename. A run that fails, is refused or is killed leaves the image as it
// was.
#ifndef LOMSAP_HOST_IMAGE_H
#define LOMSAP_HOST_IMAGE_H

#include <string>

namespace host {

// Whether the path names an existing regular file (so an image, not a
// directory).
bool is_image_path(const std::string &path);

// Opens the image for this run: finds its FAT volume (partition: 0 the
// first FAT partition or the whole image, else the partition's number),
// locks it and copies what the program reads into a private directory,
// whose path is returned. A bad image ends the program with a message and
// status 2, an image in use with status 4.
std::string image_open(const std::string &image, int partition, bool dry_run);

// Whether drive C is an image.
bool image_mode();

// Ends the run: with commit, writes what changed into the image as one
// unit; without it (or in a dry run) the image is left as it was. Returns
// 0, or 1 when the changes could not be written (the image is then as it
// was, and the reason was told on standard error). The private directory
// goes in every case. why_not: what the message says when commit is false.
int image_close(bool commit, const char *why_not = nullptr);

// The free bytes of the image's volume and its cluster size (the dry run
// weighs its steps against them).
unsigned long image_free(unsigned long *cluster);

} // namespace host

#endif
