// Where DOS's own output goes while the program runs: the standard handles,
// redirected with DOS's handle duplication (int 21h 45h, 46h) onto one
// handle of the NUL device, and DOS's console output (int 29h), dropped.
// When NUL cannot be opened (no free file in DOS's table) the handles stay
// as they were.
#include "handles.h"
#include "dosint.h"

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

    # lomsap_video_report(text, n): the n (EDX) characters at DS:AX into
    # page 0 of the text screen, from the BIOS cursor on, and the cursor
    # after them; 0 in a graphics mode, where nothing is written. DI is the
    # cell of row DH, column DL.
    .globl lomsap_video_report
lomsap_video_report:
    pushl %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    pushw %es
    movw %ax, %si
    movw %dx, %cx
    xorw %ax, %ax
    movw %ax, %es
    movb %es:0x449, %ah          # the mode: 7 is the monochrome adapter's
    movw $0xB000, %dx
    cmpb $7, %ah
    je 1f
    movb $0xB8, %dh
    cmpb $3, %ah
    ja 12f                       # a graphics mode: nothing written (AL 0)
1:
    pushw %dx
    movb %es:0x44A, %bl          # columns
    movb %bl, report_cols
    movb %es:0x484, %bh          # rows - 1 (0 before the EGA: 25 rows)
    testb %bh, %bh
    jnz 2f
    movb $24, %bh
2:
    movb %bh, report_last
    movw %es:0x450, %dx          # page 0's cursor
    popw %es
3:
    call 10f
4:
    jcxz 9f
    decw %cx
    lodsb
    cmpb $13, %al
    je 6f
    cmpb $10, %al
    je 13f
    stosb
    incw %di
    incb %dl
    cmpb report_cols, %dl
    jb 4b
13:
    # A full row goes on in the next, and so does a line feed without its
    # CR (the dry run's diff ends its own lines so, as Linux does).
    xorb %dl, %dl
    jmp 7f
6:
    xorb %dl, %dl
    jmp 3b
7:
    cmpb report_last, %dh
    jae 8f
    incb %dh
    jmp 3b
8:
    # Up one row; the new row blank in the attribute of the cursor's cell.
    # Some BIOSes lose BP, SI and DI in a scroll.
    call 10f
    movb %es:1(%di), %bh
    pushw %cx
    pushw %dx
    pushw %si
    movw $0x0601, %ax
    xorw %cx, %cx
    movb report_last, %dh
    movb report_cols, %dl
    decb %dl
    int $0x10
    popw %si
    popw %dx
    popw %cx
    jmp 3b
9:
    # The cursor: in the BIOS's data, and, at the end of a line, on the
    # screen (a BIOS call, the slow part on a slow PC).
    xorw %ax, %ax
    movw %ax, %es
    movw %dx, %es:0x450
    cmpb $10, -1(%si)
    jne 11f
    movb $0x02, %ah
    xorb %bh, %bh
    int $0x10
11:
    movb $1, %al
12:
    movzbl %al, %eax
    popw %es
    popl %ebx
    popl %edi
    popl %esi
    popl %ebp
    retl
10:
    movb %dh, %al
    mulb report_cols
    addb %dl, %al
    adcb $0, %ah
    addw %ax, %ax
    movw %ax, %di
    ret
    .code16gcc
    .popsection
    .pushsection .bss.lomsap_report, "aw", @nobits
report_cols:
    .byte 0
report_last:
    .byte 0
    .popsection
)");

extern "C" void lomsap_int29();
extern "C" int lomsap_video_report(const char *text, int n);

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
