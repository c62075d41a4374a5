// Program start and end of LOMSAP.COM (start.cpp).
#ifndef LOMSAP_DOS_START_H
#define LOMSAP_DOS_START_H

// Ends the program at once with an exit code, with the standard handles and
// the console output given back first (handles_stop).
[[noreturn]] void dos_exit(int code);

#endif
