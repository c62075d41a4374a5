// State shared by the host backend's files: the cell store that stands for
// text video memory, the key queue, the drive mapping and fault injection.
#ifndef LOMSAP_HOST_H
#define LOMSAP_HOST_H

#include <deque>
#include <filesystem>
#include <string>

namespace host {

// ---- Screen ----
extern unsigned short cells[25][80];   // CP437 code | attribute << 8
extern int cursor_col, cursor_row;     // from 0
extern bool cursor_shown;

// The CP437 code's Unicode character: box drawing, letters, and the glyphs
// for 1..31 and 127, so no code ever reaches a terminal as a control byte.
// Code 0 is a blank.
char32_t cp437_to_unicode(unsigned char c);
// The CP437 code of a Unicode character, or -1 when CP437 lacks it.
int unicode_to_cp437(char32_t u);
void append_utf8(std::string &out, char32_t u);
// The screen in the dump format: 25 rows of text (UTF-8), an empty line,
// 25 rows of attribute bytes in hex, and "cursor X Y shown|hidden".
std::string screen_dump();

// ---- Keys ----
enum class KeySource { script, file, terminal };
extern KeySource key_source;
extern std::deque<unsigned char> keyq;   // DOS bytes not yet read
// Thrown when a test's key script runs dry, so the test fails instead of
// polling for ever.
struct KeysExhausted {};

// Terminal mode (term.cpp): bring the terminal up to date with the cells,
// then move decoded keys into keyq, sleeping until there is input or a
// resize or another signal to report.
void term_refresh();
void term_poll_keys();
// File mode: standard input is used up. Writes the screen dump if asked,
// says so on standard error and exits with status 3.
[[noreturn]] void input_ended();

// The install's copy source, net\ below the current directory, was found
// missing (dir_exists false) or without files. The screens say nothing of
// it, so the program tells it on standard error when it ends.
void note_empty_source(const std::string &dos_dir, bool dir_exists);
void tell_empty_source();

// ---- Drive C ----
extern std::filesystem::path drive_c;    // host directory that is C:\ (empty: none)

// A DOS path resolved on the host. Each component is matched without regard
// to case; a component that does not exist takes its upper-case name.
struct Resolved {
    std::filesystem::path host;
    bool ok = false;          // the directory part exists
    bool exists = false;      // the last component exists
    bool is_root = false;     // the path names a drive's root directory
    std::filesystem::file_type type = std::filesystem::file_type::not_found;  // links followed
};
Resolved resolve(const std::string &dos_path);
// The entry name (one component) inside a resolved directory.
Resolved resolve_in(const Resolved &dir, const std::string &name);

// DOS's read-only: a host entry that this process cannot write, or that has
// no write bit at all, so that running as root changes nothing. A read-only
// directory stands for a write-protected disk: nothing is created, removed
// or renamed in it.
bool read_only(const std::filesystem::path &p);

// ---- Fault injection (tests) ----
enum Fault { FAULT_OPEN, FAULT_CREATE, FAULT_READ, FAULT_WRITE, FAULT_CLOSE,
             FAULT_REMOVE, FAULT_RENAME, FAULT_COMMAND, FAULT_COUNT };
// Makes the nth call (from 1) of op from now on fail; 0 clears it.
void fault_fail(Fault op, int nth);
// Calls of op since the last fault_reset.
int fault_calls(Fault op);
void fault_reset();
// Counts one call of op and tells whether it is to fail.
bool fault_hit(Fault op);

// A removal that is the first half of replacing a file by its .BAK is held
// back until the rename puts the .BAK over the file (files.cpp).
// settle_removal carries a held removal out; removal_held tells whether p
// is the file whose removal is held.
void settle_removal();
bool removal_held(const std::filesystem::path &p);

// Host rename used by file_rename and the interpreter's ren.
bool rename_entry(const std::filesystem::path &from, const std::filesystem::path &to);

} // namespace host

#endif
