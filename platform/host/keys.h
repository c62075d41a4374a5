// The key queue and where its bytes come from (keys.cpp); the end of a key
// file (start.cpp).
#ifndef LOMSAP_HOST_KEYS_H
#define LOMSAP_HOST_KEYS_H

#include <deque>

namespace host {

enum class KeySource { script, file, terminal };
extern KeySource key_source;
extern std::deque<unsigned char> keyq;   // DOS bytes not yet read
// Thrown when a test's key script runs dry, so the test fails instead of
// polling for ever.
struct KeysExhausted {};

// File mode: standard input is used up. Writes the screen dump if asked,
// says so on standard error and exits with status 3.
[[noreturn]] void input_ended();

} // namespace host

#endif
