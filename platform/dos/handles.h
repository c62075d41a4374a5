// The standard handles of LOMSAP.COM and of the commands it runs.
#ifndef LOMSAP_DOS_HANDLES_H
#define LOMSAP_DOS_HANDLES_H

// Standard output and standard error go to NUL while the program runs: the
// program draws in video memory only, and DOS's own "^C" echo, which goes
// to standard output, then lands nowhere. Every command inherits them.
void handles_start();
// Standard input to NUL for a command (on != 0) and back (on == 0): a
// command that asks for a key gets the end of input at once instead of
// waiting on the keyboard or taking keys from the program's key file.
void handles_child_input(int on);
// Writes n bytes of a report to the program's own standard output as it
// was found (the console or a file).
void handles_report(const char *text, int n);
// Gives the three handles back as they were found.
void handles_stop();

#endif
