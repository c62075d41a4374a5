// The standard handles, redirected with DOS's handle duplication (int 21h
// 45h, 46h) onto one handle of the NUL device. When NUL cannot be opened
// (no free file in DOS's table) everything stays as it was.
#include "handles.h"
#include "dosint.h"
#include "start.h"

enum { STDIN = 0, STDOUT = 1, STDERR = 2 };

static int nul = -1;
static int saved[3] = {-1, -1, -1};

static void redirect(int h)
{
    saved[h] = dosint::handle_dup(h);
    if (saved[h] >= 0)
        dosint::handle_force(nul, h);
}

static void restore(int h)
{
    if (saved[h] >= 0) {
        dosint::handle_force(saved[h], h);
        dosint::file_close(saved[h]);
        saved[h] = -1;
    }
}

void handles_start()
{
    nul = dosint::file_open("NUL", 2);
    if (nul < 0)
        return;
    redirect(STDOUT);
    redirect(STDERR);
}

void handles_child_input(int on)
{
    if (nul < 0)
        return;
    if (on)
        redirect(STDIN);
    else
        restore(STDIN);
}

void handles_report(const char *text, int n)
{
    console_output(1);
    dosint::file_write(saved[STDOUT] >= 0 ? saved[STDOUT] : STDOUT, text, n);
    console_output(0);
}

void handles_stop()
{
    if (nul < 0)
        return;
    restore(STDIN);
    restore(STDOUT);
    restore(STDERR);
    dosint::file_close(nul);
    nul = -1;
}
