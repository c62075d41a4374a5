// Runs without the screen on the host (unattended.cpp).
#ifndef LOMSAP_UNATTENDED_H
#define LOMSAP_UNATTENDED_H

#include "options.h"

namespace host {

// Takes the request of the options, after drive C is known; starts a dry
// run where they ask for one.
void unattended_start(const Options &o);

} // namespace host

#endif
