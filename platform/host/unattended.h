// Runs without the screen on the host (unattended.cpp).
#ifndef LOMSAP_UNATTENDED_H
#define LOMSAP_UNATTENDED_H

#include "options.h"

namespace host {

// Takes the request of the options, after drive C is known; starts a dry
// run where they ask for one.
void unattended_start(const Options &o);

// The copies' step lines wait for their flush (files.cpp): a copy is told
// as copied only once the disk has it. Called with the flush's result,
// it prints them; where it failed, each copy made says so.
void copies_flushed(bool ok);

} // namespace host

#endif
