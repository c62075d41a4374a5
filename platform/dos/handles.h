// Where DOS's own output goes: the standard handles of LOMSAP.COM and of
// the commands it runs, and DOS's console output.
#ifndef LOMSAP_DOS_HANDLES_H
#define LOMSAP_DOS_HANDLES_H

// Standard output and standard error go to NUL while the program runs, and
// DOS's console output (int 29h) is dropped: the program draws in video
// memory only, and DOS's own "^C" echo then lands nowhere. Every command
// inherits the handles.
void handles_start();
// Standard input to NUL for a command (on != 0) and back (on == 0): a
// command that asks for a key gets the end of input at once instead of
// waiting on the keyboard or taking keys from the program's key file.
void handles_child_input(int on);
// Writes n bytes of a report to the program's own standard output as it
// was found (the console, from where its cursor stands, or a file).
void handles_report(const char *text, int n);
// Gives the three handles and the console output back as they were found.
void handles_stop();

#endif
