// Fault injection for the tests: the nth call of an operation from now on
// fails, as a failing disk or a refusing file system would make it fail.
// The backend asks through its seam, which this file sets.
#include "faults.h"

#include <cerrno>

namespace host {

static int calls[FAULT_COUNT];
static int fail_at[FAULT_COUNT];
static int error[FAULT_COUNT];
static bool hidden;
static void (*before_command)(int);
static int commands;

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
        calls[i] = fail_at[i] = error[i] = 0;
    hidden = false;
    before_command = nullptr;
    commands = 0;
}

void fault_before_commands(void (*hook)(int))
{
    before_command = hook;
    commands = 0;
}

void fault_command_starts()
{
    commands++;
    if (before_command)
        before_command(commands);
}

void fault_hide_results(bool on)
{
    hidden = on;
}

bool fault_results_hidden()
{
    return hidden;
}

void fault_set_error(Fault op, int err)
{
    error[op] = err;
}

int fault_error(Fault op)
{
    return error[op] ? error[op] : EIO;
}

static bool hit(Fault op)
{
    calls[op]++;
    return fail_at[op] != 0 && calls[op] == fail_at[op];
}

static void command_starts()
{
    fault_command_starts();
}

static const Seam test_seam = {hit, fault_error, fault_results_hidden, command_starts};
// Set when the tests' binary starts, before any test runs.
[[maybe_unused]] static const bool installed = (seam = &test_seam, true);

} // namespace host
