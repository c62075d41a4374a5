// Program start and end of LOMSAP.COM (start.cpp).
#ifndef LOMSAP_DOS_START_H
#define LOMSAP_DOS_START_H

// DOS's console output (int 29h) on (1) or dropped (0); dropped from the
// start of the program, on again for a report meant for the console.
void console_output(int on);
// Ends the program at once with an exit code, with the standard handles and
// the console output given back first.
[[noreturn]] void dos_exit(int code);

#endif
