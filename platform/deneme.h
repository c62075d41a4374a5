// The dry run (deneme.cpp), as the backends start it; what the core asks
// of it (deneme_sikisik, deneme_goster) is in platform.h.
#ifndef LOMSAP_DENEME_H
#define LOMSAP_DENEME_H

// Starts the dry run: from here on the platform's file, command and search
// calls change nothing on any disk. Called once the options ask for it,
// before any file call; takes the backend's storage (deneme_bellek).
void deneme_ac();

#endif
