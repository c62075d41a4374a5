// The terminal: renderer of the cell store through ncursesw and decoder of
// its keys. (Placeholder until the terminal backend lands.)
#include "host.h"

namespace host {
void term_refresh() {}
void term_poll_keys(int) {}
} // namespace host
