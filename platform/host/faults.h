// Fault injection for the tests (faults.cpp): any single file operation or
// command of the backend can be made to fail.
#ifndef LOMSAP_HOST_FAULTS_H
#define LOMSAP_HOST_FAULTS_H

namespace host {

// FAULT_FLUSH: a flush that the file system answers with a failed write
// (a new file's data at its close, a commit's flushes, disk_flush).
enum Fault { FAULT_OPEN, FAULT_CREATE, FAULT_READ, FAULT_WRITE, FAULT_CLOSE,
             FAULT_REMOVE, FAULT_RENAME, FAULT_COMMAND, FAULT_FLUSH, FAULT_COUNT };
// Makes the nth call (from 1) of op from now on fail; 0 clears it.
void fault_fail(Fault op, int nth);
// Calls of op since the last fault_reset.
int fault_calls(Fault op);
void fault_reset();
// Counts one call of op and tells whether it is to fail.
bool fault_hit(Fault op);

} // namespace host

#endif
