// Fault injection for the tests (faults.cpp), through the host backend's
// seam (platform/host/seam.h): any single file operation or command of the
// backend can be made to fail. Linked into the tests only.
#ifndef LOMSAP_TEST_FAULTS_H
#define LOMSAP_TEST_FAULTS_H

#include "platform/host/seam.h"

namespace host {
// Makes the nth call (from 1) of op from now on fail; 0 clears it.
void fault_fail(Fault op, int nth);
// The errno that a failing op gives where it tells one (EIO unless set;
// fault_reset sets it back).
void fault_set_error(Fault op, int err);
int fault_error(Fault op);
// While set, the built-in commands keep what they did to themselves, as a
// DOS interpreter does (dos_command_result gives COMMAND_UNKNOWN), so that
// the install judges them by the disk alone; fault_reset clears it.
void fault_hide_results(bool on);
bool fault_results_hidden();
// Called before each command runs, with its number from 1 (fault_reset
// clears it): a test changes the drive there, as another program or a
// child interpreter that takes DOS's search state would.
void fault_before_commands(void (*hook)(int n));
void fault_command_starts();
// Calls of op since the last fault_reset.
int fault_calls(Fault op);
void fault_reset();

} // namespace host

#endif
