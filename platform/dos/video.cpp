// The console's cell store is the text video memory at B800:0000 (B000:0000
// on a monochrome adapter), 80 x 25, two bytes a cell; the hardware cursor
// is the BIOS's.
#include "../backend.h"
#include "dosint.h"
#include "video.h"

static u16 video_seg = 0xB800;
// The usual underline cursor: lines 6 to 7 of a colour text cell, 11 to 12
// of a monochrome one.
static u16 normal_cursor = 0x0607;

void video_start()
{
    u8 mode = dosint::peekb(0x40, 0x49);   // BIOS data area: current video mode
    if (mode == 7) {
        video_seg = 0xB000;
        normal_cursor = 0x0B0C;
    } else if (mode != 2 && mode != 3) {
        dosint::bios_set_mode(3);
    }
}

void vid_put(int col, int row, unsigned short cell)
{
    dosint::pokew(video_seg, (u16)((row * 80 + col) * 2), cell);
}

// One string instruction loop for a row's text: on a slow PC a cell at a
// time through vid_put is what drawing a screen costs.
void vid_text(int col, int row, const char *text, int n, unsigned short attr)
{
    if (n > 0)
        dosint::put_text(video_seg, (u16)((row * 80 + col) * 2), text, (u16)n, (u8)(attr >> 8));
}

unsigned short vid_get(int col, int row)
{
    return dosint::peekw(video_seg, (u16)((row * 80 + col) * 2));
}

// The teletype moves the cursor after every write; the BIOS call is made
// only when the cursor is to be seen or used (video_sync_cursor), which
// saves one int 10h per character drawn.
static int cursor_col, cursor_row, cursor_dirty;

void vid_cursor_pos(int col, int row)
{
    cursor_col = col;
    cursor_row = row;
    cursor_dirty = 1;
}

// A run without the screen leaves the cursor to DOS's and the teletype's
// output: it is neither moved nor reshaped.
void video_sync_cursor()
{
    if (cursor_dirty && !tty_off) {
        dosint::bios_cursor_pos(cursor_col, cursor_row);
        cursor_dirty = 0;
    }
}

static int cursor_shown = 1;

void vid_cursor_shape(int shown)
{
    cursor_shown = shown;
    if (!tty_off)
        dosint::bios_cursor_shape(shown ? normal_cursor : 0x2000);
}

void video_restore_cursor()
{
    vid_cursor_shape(cursor_shown);
    cursor_dirty = 1;
}

// The report's teletype (handles_report): text into video memory by the
// teletype's rules, from the BIOS cursor of page 0, in whatever text mode
// DOS's prompt stands in, which it reads from the BIOS's data itself: it
// runs without the screen too, when video_start has not run.
asm(R"(
    .pushsection .text.lomsap_video_report, "ax", @progbits
    .code16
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
