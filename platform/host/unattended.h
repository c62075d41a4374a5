// Runs without the screen on the host (unattended.cpp).
#ifndef LOMSAP_UNATTENDED_H
#define LOMSAP_UNATTENDED_H

namespace host {

// Starts a run without the screen, once drive C is known: no key is read,
// and a dry run starts where one is asked for.
void unattended_start(bool dry_run);

// The copies' step lines wait for their flush (files.cpp): a copy is told
// as copied only once the disk has it. Called with the flush's result,
// it prints them; where it failed, each copy made says so.
void copies_flushed(bool ok);

} // namespace host

#endif
