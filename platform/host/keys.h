// The key queue and where its bytes come from (keys.cpp); the end of a key
// file (start.cpp).
#ifndef LOMSAP_HOST_KEYS_H
#define LOMSAP_HOST_KEYS_H

#include <deque>
#include <functional>

namespace host {

enum class KeySource { script, file, terminal };
extern KeySource key_source;
extern std::deque<unsigned char> keyq;   // DOS bytes not yet read
// Thrown when a test's key script runs dry, so the test fails instead of
// polling for ever.
struct KeysExhausted {};
// A test's script may go on where it runs dry: this acts (on the drive, as
// another program would between two keys) and queues more keys, true when
// it did; when it is empty or false, the script has ended.
extern std::function<bool()> script_more;

// File mode: standard input is used up. Writes the screen dump if asked,
// says so on standard error and exits with status 3.
[[noreturn]] void input_ended();

} // namespace host

#endif
