// Runs without the screen: what the command line asks for instead of the
// screen, an install or the names written into an installed client's
// settings file, with the values it gives; carried out by the same writers
// as on the screen, with a report of each step.
#ifndef LOMSAP_KIPSIZ_H
#define LOMSAP_KIPSIZ_H

#include "../state/durum.h"

// The command line's switches (kipsiz.cpp): first one for each setting of
// the names pane, by its row of ayarlar, then the install's and the dry
// run's. The host names them as options (--computer-name NAME, --install,
// --dry-run), the DOS program as switches (/AD:NAME, /KUR, /DENE).
enum { ANAHTAR_KUR = ISIM_SATIRLARI, ANAHTAR_DENE, ANAHTAR_SAYISI };

// What the command line gave, switch by switch: each one's value as the
// platform read it ("" for /KUR and /DENE), or 0 where it is not given.
struct Istek {
    const char *verilen[ANAHTAR_SAYISI];
};

// Takes the machine and the command line (platform_start), holds the line
// to the rules of its switches (a setting that only an install writes
// needs the install, a dry run needs something to try) and starts the run
// it asks for (platform_run). Returns non-zero when that is a run without
// the screen; ends the program where the line is refused.
int komut_oku(int argc, char **argv, Istek *istek);

// Checks the values, then installs or writes the names; returns the exit
// status: 0 every step did its work, 1 a step could not, 2 a value was
// refused (and nothing was changed).
int kipsiz(const Istek *istek);

#endif
