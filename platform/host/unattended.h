// Runs without the screen on the host (unattended.cpp).
#ifndef LOMSAP_UNATTENDED_H
#define LOMSAP_UNATTENDED_H

#include "options.h"

namespace host {

// Takes the request of the options, after drive C is known; for a dry run
// makes the scratch copy of drive C that the run works on.
void unattended_start(const Options &o);
// Removes the dry run's scratch copy.
void unattended_stop();

} // namespace host

#endif
