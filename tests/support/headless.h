// The headless backend for tests: the same cell store and drive mapping as
// the program, keys from a script, and any single file operation or command
// made to fail on purpose.
#ifndef LOMSAP_TEST_HEADLESS_H
#define LOMSAP_TEST_HEADLESS_H

#include "faults.h"
#include "platform/host/drive.h"
#include "platform/host/keys.h"
#include "platform/host/screen.h"

#include <functional>
#include <string>

namespace headless {

// Blank cell store (code 0, attribute 0), cursor at (1, 1) and shown, no
// keys waiting, no faults armed; keys come from the script from now on.
void reset();
// Adds DOS key bytes to the script: characters as their codes, an extended
// key as 0 and its scan code (see ext()).
void keys(const std::string &bytes);
std::string ext(unsigned char scan);     // "\0" + scan
// Where the keys queued so far run out, act runs (a change to the drive
// between two keys, as another program makes it) and then keys follow.
// Several are taken in the order given.
void then(std::function<void()> act, const std::string &keys);
// The script ran dry: the core polled for a key that never comes.
using KeysExhausted = host::KeysExhausted;

// Cells, 1-based as the program counts them.
unsigned char ch(int x, int y);
unsigned char attr(int x, int y);
// n raw CP437 codes of row y from column x.
std::string text(int x, int y, int n);
// The whole row y as CP437 codes, 80 characters.
std::string row(int y);
int cursor_x();
int cursor_y();
bool cursor_shown();
std::string dump();

// Maps drive C to a host directory.
void drive_c(const std::string &dir);

} // namespace headless

#endif
