// The string and block functions of platform/str.h that the DOS program
// has of its own, in the 386's string instructions: a loop in C costs four
// to ten instructions for each byte here, REPNE SCASB and REPE CMPSB one,
// and REP MOVSB moves a block at once. Each is written as 16-bit code
// (.code16), half the size of the compiler's 32-bit code in real mode.
// The program is tiny-model, so ES is DS, as the instructions need, and
// the direction flag is clear. The arguments come in EAX, EDX and ECX
// (-mregparm=3), the result goes back in EAX; EBX, ESI, EDI and EBP are
// the caller's.
#include "../str.h"

#define LOMSAP_ASM_FUNCTION __attribute__((naked, noipa))

LOMSAP_ASM_FUNCTION int str_len(const char *)
{
    asm(".code16\n\t"
        "pushl %edi\n\t"
        "movw %ax, %di\n\t"
        "xorl %eax, %eax\n\t"
        "movw $-1, %cx\n\t"
        "repne scasb\n\t"
        "notw %cx\n\t"
        "decw %cx\n\t"
        "movw %cx, %ax\n\t"
        "popl %edi\n\t"
        "retl\n\t"
        ".code16gcc");
}

LOMSAP_ASM_FUNCTION char *str_copy(char *, const char *)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %di\n\t"
        "movw %dx, %si\n\t"
        "movw %ax, %dx\n"
        "1:\n\t"
        "lodsb\n\t"
        "stosb\n\t"
        "testb %al, %al\n\t"
        "jnz 1b\n\t"
        "movzwl %dx, %eax\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

LOMSAP_ASM_FUNCTION char *str_ncopy(char *, const char *, int)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %di\n\t"
        "movw %dx, %si\n\t"
        "movw %ax, %dx\n\t"
        "testl %ecx, %ecx\n\t"
        "jle 2f\n"
        "1:\n\t"
        "lodsb\n\t"
        "testb %al, %al\n\t"
        "jz 2f\n\t"
        "stosb\n\t"
        "loop 1b\n"
        "2:\n\t"
        "movb $0, (%di)\n\t"
        "movzwl %dx, %eax\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

// a to z less 32: "a" and the 25 after it are the values that AL - "a"
// leaves below 26.
LOMSAP_ASM_FUNCTION void str_upper(char *)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %si\n\t"
        "movw %ax, %di\n"
        "1:\n\t"
        "lodsb\n\t"
        "movb %al, %ah\n\t"
        "subb $0x61, %ah\n\t"
        "cmpb $26, %ah\n\t"
        "jae 2f\n\t"
        "subb $0x20, %al\n"
        "2:\n\t"
        "stosb\n\t"
        "testb %al, %al\n\t"
        "jnz 1b\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

// Stops at the first byte that differs, which is at the latest the
// terminator of the shorter string.
LOMSAP_ASM_FUNCTION int str_cmp(const char *, const char *)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %si\n\t"
        "movw %dx, %di\n"
        "1:\n\t"
        "lodsb\n\t"
        "scasb\n\t"
        "jne 2f\n\t"
        "testb %al, %al\n\t"
        "jnz 1b\n"
        "2:\n\t"
        "movzbl %al, %eax\n\t"
        "movzbl -1(%di), %edx\n\t"
        "subl %edx, %eax\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

LOMSAP_ASM_FUNCTION int mem_equal(const void *, const void *, int)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %si\n\t"
        "movw %dx, %di\n\t"
        "xorl %eax, %eax\n\t"
        "testl %ecx, %ecx\n\t"
        "jle 1f\n\t"
        "repe cmpsb\n\t"
        "jne 2f\n"
        "1:\n\t"
        "incw %ax\n"
        "2:\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

LOMSAP_ASM_FUNCTION void mem_copy(void *, const void *, int)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movw %ax, %di\n\t"
        "movw %dx, %si\n\t"
        "testl %ecx, %ecx\n\t"
        "jle 1f\n\t"
        "rep movsb\n"
        "1:\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl\n\t"
        ".code16gcc");
}

// The fourth argument is on the stack, and the function takes it off
// (-mrtd). CX counts the bytes written, DX is the room for them.
LOMSAP_ASM_FUNCTION int str_format(char *, int, const char *, const char *)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl %ebx\n\t"
        "movw %ax, %di\n\t"
        "movw %cx, %si\n\t"
        "xorl %ecx, %ecx\n\t"
        "decw %dx\n\t"
        "js 9f\n"
        "1:\n\t"
        "lodsb\n\t"
        "testb %al, %al\n\t"
        "jz 8f\n\t"
        "cmpb $0x25, %al\n\t"         // "%s": the argument
        "jne 3f\n\t"
        "cmpb $0x73, (%si)\n\t"
        "jne 3f\n\t"
        "incw %si\n\t"
        "pushw %si\n\t"
        "movw %sp, %bx\n\t"
        "movw 18(%bx), %si\n"
        "2:\n\t"
        "lodsb\n\t"
        "testb %al, %al\n\t"
        "jz 4f\n\t"
        "call 5f\n\t"
        "jmp 2b\n"
        "4:\n\t"
        "popw %si\n\t"
        "jmp 1b\n"
        "3:\n\t"
        "call 5f\n\t"
        "jmp 1b\n"
        "5:\n\t"                      // AL out, where there is room
        "cmpw %dx, %cx\n\t"
        "jae 6f\n\t"
        "stosb\n\t"
        "incw %cx\n"
        "6:\n\t"
        "ret\n"
        "8:\n\t"
        "stosb\n"
        "9:\n\t"
        "movl %ecx, %eax\n\t"
        "popl %ebx\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl $4\n\t"
        ".code16gcc");
}

void mem_move(void *dst, const void *src, int n)
{
    mem_copy(dst, src, n);       // front to back: right for a lower place
}

LOMSAP_ASM_FUNCTION const char *mem_chr(const char *, int, int)
{
    asm(".code16\n\t"
        "pushl %edi\n\t"
        "movw %ax, %di\n\t"
        "movb %dl, %al\n\t"
        "testl %ecx, %ecx\n\t"
        "jle 1f\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "leal -1(%di), %eax\n\t"
        "movzwl %ax, %eax\n\t"
        "popl %edi\n\t"
        "retl\n"
        "1:\n\t"
        "xorl %eax, %eax\n\t"
        "popl %edi\n\t"
        "retl\n\t"
        ".code16gcc");
}

const char *mem_rchr(const char *p, int c, int n)
{
    while (n-- > 0)
        if (p[n] == (char)c)
            return p + n;
    return 0;
}

// Each place of the needle's first byte, found by a scan (CX: the places
// left where a match can start), is compared with the rest of it. The
// fourth argument is on the stack (-mrtd: taken off here).
LOMSAP_ASM_FUNCTION const char *mem_find(const char *, int, const char *, int)
{
    asm(".code16\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "pushl %ebx\n\t"
        "pushl %ebp\n\t"
        "movw %ax, %di\n\t"
        "movw %cx, %bx\n\t"
        "movw %sp, %si\n\t"
        "movw 20(%si), %bp\n\t"
        "testw %bp, %bp\n\t"
        "jz 8f\n\t"
        "movw %dx, %cx\n\t"
        "subw %bp, %cx\n\t"
        "incw %cx\n\t"
        "jle 7f\n"
        "1:\n\t"
        "movb (%bx), %al\n\t"
        "repne scasb\n\t"
        "jne 7f\n\t"
        "pushw %cx\n\t"
        "pushw %di\n\t"
        "leaw 1(%bx), %si\n\t"
        "movw %bp, %cx\n\t"
        "decw %cx\n\t"
        "repe cmpsb\n\t"
        "popw %di\n\t"
        "popw %cx\n\t"
        "jne 1b\n\t"
        "leaw -1(%di), %ax\n\t"
        "jmp 8f\n"
        "7:\n\t"
        "xorw %ax, %ax\n"
        "8:\n\t"
        "movzwl %ax, %eax\n\t"
        "popl %ebp\n\t"
        "popl %ebx\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "retl $4\n\t"
        ".code16gcc");
}
