// The dry run of the DOS program (/DENE), deneme.cpp.
#ifndef LOMSAP_DOS_DENEME_H
#define LOMSAP_DOS_DENEME_H

// Starts the dry run: from here on the core's file calls change nothing on
// any disk. Called once the switches ask for it, before any file call.
void deneme_ac();

#endif
