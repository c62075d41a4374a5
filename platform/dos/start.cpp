// Program start and end of LOMSAP.COM, after the entry code (crt0.cpp):
// the interrupt handlers the program keeps while it runs, DOS's output
// (handles.cpp), the screen, the switches (args.cpp), and the cursor given
// back at the end.
#include "../platform.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"
#include "video.h"

asm(R"(
    .pushsection .text.lomsap_handlers, "ax", @progbits
    .code16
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

    # DOS while a command runs (int 21h). A command interpreter sets its own
    # Ctrl-C and critical-error handlers (AX = 2523h, 2524h) when it starts:
    # those calls are taken and do nothing, so that ours stay in force for
    # the command. A command that reads a key (AH = 01h, 07h, 08h) gets
    # Enter, and one that reads a line (AH = 0Ah) an empty line, at once:
    # a question (a real interpreter short of memory asks where its
    # messages are) is answered by default instead of waiting for ever on
    # input that cannot come. Every other call goes on to DOS.
    .globl lomsap_int21
lomsap_int21:
    cmpw $0x2523, %ax
    je 9f
    cmpw $0x2524, %ax
    je 9f
    cmpb $0x0A, %ah
    je 2f
    cmpb $0x01, %ah
    je 1f
    cmpb $0x07, %ah
    je 1f
    cmpb $0x08, %ah
    je 1f
    ljmp *%cs:lomsap_dos_vector
1:
    movb $0x0D, %al
    iret
2:
    # DS:DX: the caller's buffer; byte 0 its size, byte 1 the count read,
    # then the text and its CR.
    pushw %bx
    movw %dx, %bx
    movb $0, 1(%bx)
    cmpb $0, (%bx)
    je 3f
    movb $0x0D, 2(%bx)
3:
    popw %bx
9:
    iret
    .globl lomsap_dos_vector
lomsap_dos_vector:
    .long 0
    .code16gcc
    .popsection
)");

extern "C" void lomsap_int23();
extern "C" void lomsap_int24();

// A setup program that stops half-way leaves files half-written (between
// the removal of a file and the rename of its new content): Ctrl-C and
// Ctrl-Break are ignored while it runs, and a failing disk makes the DOS
// call fail, which the program's file handling is built for, instead of
// offering Abort. The commands it runs keep the same handlers (exec.cpp).
// Then the switches are read (args.cpp).
void platform_start(int, char **, const komut_anahtari *anahtarlar, int n, const char **verilen)
{
    dosint::set_vector(0x23, lomsap_int23);
    dosint::set_vector(0x24, lomsap_int24);
    handles_start();
    video_start();
    args_read(anahtarlar, n, verilen);
}

// The program leaves a cleared screen; the cursor is shown again for the
// DOS prompt that follows. DOS puts the int 23h and 24h vectors back itself
// when the program ends; int 29h is ours to give back (handles_stop).
int platform_stop(int)
{
    handles_stop();
    con_cursor(1);
    video_sync_cursor();
    return 0;
}

void dos_exit(int code)
{
    handles_stop();
    dosint::terminate(code);
}
