// Entry code of LOMSAP.COM (and of the bench's stand-in interpreter). DOS
// loads a .COM image (LOMSAP.COM's unpacked by its stub, unpack.S, where
// DOS would have loaded it) at offset 0x100 of its segment with CS = DS = ES = SS, SP at the top of the segment
// and the whole largest free memory block given to it. The entry code
// checks for a 386 and that the block is large enough, moves the dry run's
// code from the end of the image to above the stack and the buffers past
// it (lomsap.ld), moves the stack to just above the BSS, clears the BSS,
// the stack and those buffers, gives every paragraph past
// the dry run's code back to DOS (int 21h 4Ah; the first command gives
// back the dry run's code too, exec.cpp), runs the static constructors and
// then main, and ends with int 21h 4Ch.
//
// g++ -m16 writes 32-bit code that addresses the stack through ESP, so the
// upper half of ESP must be zero: hence movzwl %sp, %esp.

asm(R"(
    .pushsection .text.start, "ax", @progbits
    .code16
    .globl _start
_start:
    cld
    # The code is 32-bit code in real mode: a 386 at least. On an 8086 or
    # 80186 the flag bits 12 to 15 cannot be cleared; on an 80286 in real
    # mode bits 12 to 14 cannot be set.
    pushf
    popw %ax
    movw %ax, %cx
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je 4f
    movw %cx, %ax
    orw $0x7000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    pushw %cx
    popf
    testw $0x7000, %ax
    jnz 5f
4:
    movw $lomsap_no386, %dx
    jmp 6f
5:
    # PSP:02h is the segment just past the memory DOS gave us.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $__load_paras, %ax
    jae 1f
    movw $lomsap_nomem, %dx
6:
    # int 21h AH=09h: print the "$"-terminated text at DS:DX.
    movb $0x09, %ah
    int $0x21
    # int 21h AH=4Ch: end with AL = 1, as when a step could not be done.
    movw $0x4C01, %ax
    int $0x21
1:
    # The dry run's code to its place, from its last byte down: the two
    # places may overlap.
    movw $__deneme_load_last, %si
    movw $__deneme_last, %di
    movw $__deneme_size, %cx
    std
    rep movsb
    cld
    cli
    movw $__stack_top, %sp
    sti
    movzwl %sp, %esp
    # The BSS, the stack and the buffers past it (.gecici) to zero.
    movw $__bss_start, %di
    movw $__gecici_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb
    # int 21h AH=4Ah: resize the block at ES (our PSP) to BX paragraphs.
    movw $__load_paras, %bx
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
    # main(0, 0): the arguments in EAX and EDX (-mregparm=3).
    xorl %eax, %eax
    xorl %edx, %edx
    calll main
    # int 21h AH=4Ch: end the program with AL = main's result.
    movb $0x4C, %ah
    int $0x21
lomsap_nomem:
    .ascii "LOMSAP: yeterli bellek yok.\r\n$"
lomsap_no386:
    .ascii "LOMSAP: 386 veya daha yeni bir islemci gerekir.\r\n$"

    .code16gcc
    .popsection
)");
