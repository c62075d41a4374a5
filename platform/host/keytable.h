// Terminal keys, as ncursesw decodes them, turned into the bytes DOS direct
// console input gives for the same key on a PC keyboard.
#ifndef LOMSAP_KEYTABLE_H
#define LOMSAP_KEYTABLE_H

#include <string>

namespace host {

// A key from get_wch: function_key is true for a KEY_* code (KEY_CODE_YES),
// false for a character (OK). Returns the DOS bytes: one byte for an
// ordinary key, 0 and the scan code for an extended key, nothing for a key
// that has no DOS counterpart.
std::string dos_key_bytes(bool function_key, unsigned code);

// Alt with a character (a terminal sends Esc and the character): 0 and the
// PC's scan code for Alt with a letter or digit, nothing for the rest.
std::string dos_alt_bytes(unsigned code);

} // namespace host

#endif
