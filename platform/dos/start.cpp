// Program start and end of LOMSAP.COM. DOS loads the .COM image at offset
// 0x100 of its segment with CS = DS = ES = SS, SP at the top of the segment
// and the whole largest free memory block given to it. The entry code
// checks that the block is large enough, moves the stack to just above the
// BSS, clears the BSS, gives every paragraph past the stack back to DOS
// (int 21h 4Ah) so that the command interpreter has room to run, runs the
// static constructors and then main, and ends with int 21h 4Ch.
//
// g++ -m16 writes 32-bit code that addresses the stack through ESP, so the
// upper half of ESP must be zero: hence movzwl %sp, %esp.
#include "../platform.h"
#include "dosint.h"
#include "video.h"

asm(R"(
    .pushsection .text.start, "ax", @progbits
    .code16
    .globl _start
_start:
    cld
    # PSP:02h is the segment just past the memory DOS gave us.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__keep_paras, %ax
    jae 1f
    # int 21h AH=09h: print the "$"-terminated text at DS:DX.
    movw $lomsap_nomem, %dx
    movb $0x09, %ah
    int $0x21
    # int 21h AH=4Ch: end with AL = 8 (not enough memory).
    movw $0x4C08, %ax
    int $0x21
1:
    cli
    movw $__stack_top, %sp
    sti
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    # int 21h AH=4Ah: resize the block at ES (our PSP) to BX paragraphs.
    movw $__keep_paras, %bx
    movb $0x4A, %ah
    int $0x21
    movw $__init_array_start, %si
2:
    cmpw $__init_array_end, %si
    jae 3f
    calll *(%si)
    addw $4, %si
    jmp 2b
3:
    pushl $0
    pushl $0
    calll main
    # int 21h AH=4Ch: end the program with AL = main's result.
    movb $0x4C, %ah
    int $0x21
lomsap_nomem:
    .ascii "Not enough memory\r\n$"

    # Ctrl-C and Ctrl-Break handler (int 23h): ignore the key and go on.
    .globl lomsap_int23
lomsap_int23:
    iret

    # Critical-error handler (int 24h): AL = 3, the DOS call fails with an
    # error code instead of asking "Abort, Retry, Fail?" over our screen.
    .globl lomsap_int24
lomsap_int24:
    movb $3, %al
    iret
    .code16gcc
    .popsection
)");

extern "C" void lomsap_int23();
extern "C" void lomsap_int24();

// A setup program that stops half-way leaves files half-written (between
// the removal of a file and the rename of its new content): Ctrl-C and
// Ctrl-Break are ignored while it runs, and a failing disk makes the DOS
// call fail, which the program's file handling is built for, instead of
// offering Abort. The commands run as children keep their own handlers.
void platform_start(int, char **)
{
    dosint::set_vector(0x23, lomsap_int23);
    dosint::set_vector(0x24, lomsap_int24);
    video_start();
}

// The program leaves a cleared screen; the cursor is shown again for the
// DOS prompt that follows.
int platform_stop()
{
    con_cursor(1);
    return 0;
}
