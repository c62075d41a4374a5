// Fault injection for the tests: the nth call of an operation from now on
// fails, as a failing disk or a refusing file system would make it fail.
#include "faults.h"

namespace host {

static int calls[FAULT_COUNT];
static int fail_at[FAULT_COUNT];

void fault_fail(Fault op, int nth)
{
    fail_at[op] = nth ? calls[op] + nth : 0;
}

int fault_calls(Fault op)
{
    return calls[op];
}

void fault_reset()
{
    for (int i = 0; i < FAULT_COUNT; i++)
        calls[i] = fail_at[i] = 0;
}

bool fault_hit(Fault op)
{
    calls[op]++;
    return fail_at[op] != 0 && calls[op] == fail_at[op];
}

} // namespace host
