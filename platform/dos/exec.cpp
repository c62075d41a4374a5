// The command interpreter: the program named by COMSPEC in our environment
// runs "/C" and the command line (int 21h 4Bh), and we wait for it.
//
// The command must neither move the screen nor stop or ask: its standard
// output and error are NUL (handles.cpp), so that what it prints (a real
// COPY reports every file, and a line break at the bottom row scrolls the
// whole screen) stays off the screen; its standard input is NUL, so that a
// question gets the end of input; and while it runs, int 21h passes through
// lomsap_int21, which keeps the interpreter from putting its own Ctrl-C and
// critical-error handlers in place of ours: Ctrl-Break does not break off a
// copy, and a failing disk makes the command's call fail instead of asking
// "Abort, Retry, Ignore, Fail?".
#include "../backend.h"
#include "../str.h"
#include "dosint.h"
#include "handles.h"
#include "start.h"
#include "video.h"

extern "C" void lomsap_int21();
// The paragraphs the program keeps while a command runs, and those it has
// before (lomsap.ld).
extern "C" char __keep_paras[], __load_paras[], __gecici_start[], __gecici_end[];
extern "C" unsigned long lomsap_dos_vector;

unsigned long lomsap_exec_esp;
int dos_komut_sonucu = COMMAND_UNKNOWN;

namespace {

struct __attribute__((packed)) ExecBlock {
    u16 env;                 // 0: the child gets a copy of our environment
    u16 tail_off, tail_seg;  // command tail: length, text, CR
    u16 fcb1_off, fcb1_seg;
    u16 fcb2_off, fcb2_seg;
};

// The value of COMSPEC in the environment block whose segment is at PSP:2Ch,
// copied to out (size bytes with its terminator); its length, or 0 when
// there is none or it does not fit. 16-bit code with the string
// instructions (arguments in EAX and EDX, -mregparm=3): smaller than the
// compiler's, and the environment is reached through DS, which is put
// back. A variable is compared with "COMSPEC=" from its start; a search
// stops at the environment's end or past its first 32 KiB.
__attribute__((naked, noipa)) int comspec(char *, int)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl %ebx\n\t"
        "pushw %ds\n\t"
        "movw %ax, %di\n\t"
        "movw %dx, %bx\n\t"
        "movw 0x2C, %ax\n\t"
        "xorw %si, %si\n\t"
        "testw %ax, %ax\n\t"
        "jz 9f\n\t"
        "movw %ax, %ds\n"
        "1:\n\t"
        "cmpb $0, (%si)\n\t"
        "je 9f\n\t"
        "movw %si, %dx\n\t"
        "pushw %di\n\t"
        "movw $3f, %di\n\t"
        "movw $8, %cx\n\t"
        "repe cmpsb\n\t"
        "popw %di\n\t"
        "je 4f\n\t"
        "movw %dx, %si\n"
        "2:\n\t"
        "lodsb\n\t"
        "testb %al, %al\n\t"
        "jnz 2b\n\t"
        "cmpw $0x8000, %si\n\t"
        "jb 1b\n\t"
        "jmp 9f\n"
        "3:\n\t"
        ".ascii \"COMSPEC=\"\n"
        "4:\n\t"
        "decw %bx\n\t"
        "xorw %dx, %dx\n"
        "5:\n\t"
        "lodsb\n\t"
        "stosb\n\t"
        "testb %al, %al\n\t"
        "jz 6f\n\t"
        "incw %dx\n\t"
        "cmpw %bx, %dx\n\t"
        "jb 5b\n"
        "9:\n\t"
        "xorw %dx, %dx\n"
        "6:\n\t"
        "movzwl %dx, %eax\n\t"
        "popw %ds\n\t"
        "popl %ebx\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

} // namespace

int disk_command(const char *line)
{
#if defined(LOMSAP_KENDI_KOPYALAR)
    // The measure's variant (bench/): every command run by the program.
    dos_komut_sonucu = kendi_komut(line);
    return 0;
#endif
    dos_komut_sonucu = COMMAND_UNKNOWN;
    // Our environment does not change while we run: it is read once.
    static char program[80];
    if (!program[0] && !comspec(program, sizeof program)) {
        program[0] = 0;
        return 1;
    }
    // The tail: its length, " /C ", the line and a CR, 128 bytes at most.
    static char tail[128];
    static const char prefix[] = " /C ";
    int n = 0;
    for (int i = 0; prefix[i]; i++)
        tail[1 + n++] = prefix[i];
    for (int i = 0; line[i]; i++) {
        if (n >= 126)
            return 1;
        tail[1 + n++] = line[i];
    }
    tail[0] = (char)n;
    tail[1 + n] = '\r';

    u16 seg = dosint::own_segment();
    static ExecBlock block;
    block.env = 0;
    block.tail_off = (u16)(unsigned long)tail;
    block.tail_seg = seg;
    block.fcb1_off = 0x5C;   // our PSP's two FCBs, empty
    block.fcb1_seg = seg;
    block.fcb2_off = 0x6C;
    block.fcb2_seg = seg;
    video_sync_cursor();
    // DOS's vector, read once: a command that left int 21h hooked would
    // be unhooked as well by the restore below.
    if (!lomsap_dos_vector)
        lomsap_dos_vector = dosint::get_vector(0x21);
    dosint::set_vector(0x21, lomsap_int21);
    handles_child_input(1);
    // The command gets the memory past the stack: the dry run's code there
    // is not run again (a dry run runs no command).
    dosint::mem_resize((int)(unsigned long)__keep_paras);
    // An interpreter that DOS loads may still find too little memory to run
    // the command, and end as if it had (one that loads itself again after
    // a program ends does so below about 54 KiB): under 64 KiB left, it is
    // taken for one that cannot be loaded (DOS's error 8).
    u16 bos = 0xFFFF;
    dosint::mem_alloc(&bos);
    int rc = bos < 0x1000 ? 8 : dosint::exec(program, &block);
    handles_child_input(0);
    dosint::set_far_vector(0x21, lomsap_dos_vector);
    video_restore_cursor();
    // The memory past the stack back, its buffers cleared: DOS gave the
    // command's memory back when it ended. Only a command that stayed
    // resident there keeps it, and then the program cannot go on. The dry
    // run's code there is not run again: its place is the buffer of the
    // copies the program makes itself (kendi.cpp).
    if (dosint::mem_resize((int)(unsigned long)__load_paras) != 0) {
        static const char metin[] = "LOMSAP: yeterli bellek yok.\r\n";
        handles_report(metin, sizeof metin - 1);
        dos_exit(1);
    }
    mem_fill(__gecici_start, 0, (int)(__gecici_end - __gecici_start));
    // Where the interpreter had too little memory, the program runs the
    // command itself, and then knows what it did.
    if (rc == 8) {
        // Said once: on the screen on the row above the progress row, else
        // in the report.
        static char denildi;
        if (!denildi) {
            denildi = 1;
            static const char metin[] =
                "LOMSAP: komut yorumlayicisina bellek yetmiyor: dosyalari LOMSAP kopyaliyor\r\n";
            if (tty_off)
                handles_report(metin, sizeof metin - 1);
            else {
                con_gotoxy(1, 23);
                con_writen(metin, sizeof metin - 3);
            }
        }
        dos_komut_sonucu = kendi_komut(line);
        return 0;
    }
    return rc != 0;
}

