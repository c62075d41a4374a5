# CALLS.COM: stays resident and writes a letter to qemu's debug console
# (port E9h) for each int 21h call that makes, writes, closes, removes or
# renames a file, runs a program or flushes: C create or open (3Ch, 5Bh,
# 6Ch), W write (40h), Z close (3Eh), D remove (41h), R rename (56h), X run
# (4Bh), F flush or commit (0Dh, 68h, 6Ah). The power-cut test times its
# cuts by these letters: they come in the same order in every install of
# the same disk, whatever the speed of the emulator.
    .code16
    .text
    .globl _start
_start:
    jmp install
old: .long 0
calls:
    .byte 0x3C, 'C', 0x5B, 'C', 0x6C, 'C', 0x40, 'W', 0x3E, 'Z', 0x41, 'D'
    .byte 0x56, 'R', 0x4B, 'X', 0x0D, 'F', 0x68, 'F', 0x6A, 'F', 0
handler:
    pushf
    pushw %si
    pushw %ax
    movw $calls, %si
1:  movb %cs:(%si), %al
    testb %al, %al
    jz 3f
    cmpb %al, %ah
    je 2f
    addw $2, %si
    jmp 1b
2:  movb %cs:1(%si), %al
    outb %al, $0xE9
3:  popw %ax
    popw %si
    popf
    ljmp *%cs:old
install:
    movw $0x3521, %ax
    int $0x21
    movw %bx, old
    movw %es, old + 2
    movw $0x2521, %ax
    movw $handler, %dx
    int $0x21
    movw $(install - _start + 0x100 + 15) / 16, %dx   # the PSP and the handler
    movw $0x3100, %ax
    int $0x21
