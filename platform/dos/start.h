// Program start and end of LOMSAP.COM (start.cpp).
#ifndef LOMSAP_DOS_START_H
#define LOMSAP_DOS_START_H

#include "../platform.h"

// Ends the program at once with an exit code, with the standard handles and
// the console output given back first (handles_stop).
[[noreturn]] void dos_exit(int code);

// Reads the switches of the command tail into verilen (args.cpp; as
// platform_start says), once the standard handles are set up.
void args_read(const komut_anahtari *anahtarlar, int n, const char **verilen);

#endif
