// The dry run (deneme.cpp), as the backends start it and report it.
#ifndef LOMSAP_DENEME_H
#define LOMSAP_DENEME_H

// Starts the dry run: from here on the platform's file, command and search
// calls change nothing on any disk. Called once the options ask for it,
// before any file call; takes the backend's storage (deneme_bellek).
void deneme_ac();
// Whether the step just reported took so much of the free space of drive C
// that it may not find it there when it runs (another program may take
// some meanwhile): its step line says so. Cleared by the call.
int deneme_sikisik();

#endif
