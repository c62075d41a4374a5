// Keyboard: DOS's key-waiting test and direct console input over one queue
// of DOS bytes, filled from a test's script, from standard input (a file or
// a pipe, byte for byte as DOS reads a redirected file) or from the
// terminal's decoded keys.
#include "drive.h"
#include "keys.h"
#include "term.h"
#include "../platform.h"

#include <cerrno>
#include <unistd.h>

namespace host {
KeySource key_source = KeySource::script;
std::deque<unsigned char> keyq;
std::function<bool()> script_more;
} // namespace host

using namespace host;

// Standard input as a file: one byte at a time, blocking, so that waiting
// costs nothing.
static bool fill_from_file()
{
    unsigned char b;
    for (;;) {
        ssize_t n = read(0, &b, 1);
        if (n == 1) {
            keyq.push_back(b);
            return true;
        }
        if (n == 0 || errno != EINTR)
            return false;
    }
}

int kbd_waiting()
{
    if (!keyq.empty()) {
        if (key_source == KeySource::terminal)
            term_refresh();
        return 1;
    }
    switch (key_source) {
    case KeySource::script:
        if (script_more && script_more() && !keyq.empty())
            return 1;
        throw KeysExhausted{};
    case KeySource::file:
        if (!fill_from_file())
            input_ended();
        return 1;
    case KeySource::terminal:
        term_refresh();
        // Sleeps until there is input or a resize or signal to report, so
        // the polling loops cost nothing while no key comes; still 0 when
        // what woke it brought no key.
        term_poll_keys();
        return !keyq.empty();
    }
    return 0;
}

int kbd_read()
{
    if (keyq.empty() && !kbd_waiting())
        return 0;
    unsigned char b = keyq.front();
    keyq.pop_front();
    // A key begins the next action: it sees drive C as it is now.
    new_action();
    return b;
}
