// Where DOS's own output goes while the program runs: the standard handles,
// redirected with DOS's handle duplication (int 21h 45h, 46h) onto one
// handle of the NUL device, and DOS's console output (int 29h), dropped.
// A report on the console goes into video memory (video.cpp).
// When NUL cannot be opened (no free file in DOS's table) the handles stay
// as they were.
#include "handles.h"
#include "dosint.h"
#include "video.h"

asm(R"(
    .pushsection .text.lomsap_handlers, "ax", @progbits
    .code16
    # DOS's console output (int 29h): dropped while the program runs. DOS
    # echoes "^C" and a line break through it when it sees Ctrl-C or
    # Ctrl-Break, at the cursor and whatever standard output is, so that a
    # key the program ignores would write over its screen (and scroll it
    # when the cursor stands on the last row).
    .globl lomsap_int29
lomsap_int29:
    iret
    .code16gcc
    .popsection
)");

extern "C" void lomsap_int29();

static unsigned long console_vector;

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
    console_vector = dosint::get_vector(0x29);
    dosint::set_vector(0x29, lomsap_int29);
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

// On the console the text goes into text video memory from where the
// cursor stands, by the teletype's rules (CR to column 1, LF and a full row
// one row down, the screen scrolling past the last row), and the cursor is
// put after it once: neither DOS, which looks for Ctrl-C at each write to
// the console and would answer one with "^C" in the middle of the report,
// nor a BIOS call for each character, which on a slow PC is most of a
// run's time. The program keeps to display page 0, where DOS's prompt
// stands. Elsewhere (a file, a device, a graphics mode) through DOS, with
// the console output still dropped.
void handles_report(const char *text, int n)
{
    // What the handle is, asked once for each handle.
    static int known = -1, info;
    int h = saved[STDOUT] >= 0 ? saved[STDOUT] : STDOUT;
    if (h != known) {
        info = dosint::device_info(h);
        known = h;
    }
    if (info < 0 || (info & 0x82) != 0x82 || !lomsap_video_report(text, n))
        dosint::file_write(h, text, n);
}

void handles_stop()
{
    if (nul >= 0) {
        restore(STDIN);
        restore(STDOUT);
        restore(STDERR);
        dosint::file_close(nul);
        nul = -1;
    }
    if (console_vector)
        dosint::set_far_vector(0x29, console_vector);
    console_vector = 0;
}
