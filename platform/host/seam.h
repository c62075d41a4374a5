// The backend's seam for the tests: the calls at which a test can make a
// file operation or a command fail, as a failing disk or a refusing file
// system would. The program carries no such support: seam is null in it
// and every check below is false. The tests' fault counters
// (tests/support/faults.cpp) set it.
#ifndef LOMSAP_HOST_SEAM_H
#define LOMSAP_HOST_SEAM_H

namespace host {

// FAULT_FLUSH: a flush that the file system answers with a failed write
// (a new file's data at its close, a commit's flushes, disk_flush).
// FAULT_COPY: the data of a copy made by the built-in COPY.
enum Fault { FAULT_OPEN, FAULT_CREATE, FAULT_READ, FAULT_WRITE, FAULT_CLOSE,
             FAULT_REMOVE, FAULT_RENAME, FAULT_COMMAND, FAULT_FLUSH, FAULT_COPY, FAULT_COUNT };

struct Seam {
    bool (*fails)(Fault op);       // counts one call of op: whether it is to fail
    int (*error)(Fault op);        // the errno a failing op gives where it tells one
    bool (*results_hidden)();      // the built-in commands keep what they did to themselves
    void (*command_starts)();      // called before each command runs
};
extern const Seam *seam;

inline bool seam_fails(Fault op)
{
    return seam && seam->fails(op);
}

} // namespace host

#endif
