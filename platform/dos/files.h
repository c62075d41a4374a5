// What the DOS backend's file calls share (files.cpp).
#ifndef LOMSAP_DOS_FILES_H
#define LOMSAP_DOS_FILES_H

// The attribute byte of the file path (int 21h 4300h), or -1 where no file
// (a directory, a volume label, nothing) has that name.
int file_attr(const char *path);

#endif
