# NULDRV.SYS: a character device driver that does nothing. At its
# initialisation it prints its DEVICE= line (what follows "DEVICE=") to the
# screen and to qemu's debug console (port E9h), so a test can tell which
# driver lines of CONFIG.SYS DOS carried out. The power-cut test loads it
# from the user's CONFIG.SYS and, under the client's driver name, in place
# of the client's real driver, which FreeDOS cannot load.
    .code16
    .text
    .globl _start
_start:
    .long -1                        # the next driver: none
    .word 0x8000                    # a character device
    .word strategy
    .word interrupt
    .ascii "NULDRV$$"
request: .long 0
strategy:
    movw %bx, %cs:request
    movw %es, %cs:request + 2
    lret
interrupt:
    pushw %ax
    pushw %bx
    pushw %si
    pushw %ds
    ldsw %cs:request, %bx
    cmpb $0, 2(%bx)
    jne 1f
    call init
1:  movw $0x0100, 3(%bx)            # done, no error
    popw %ds
    popw %si
    popw %bx
    popw %ax
    lret
resident_end:

init:
    movw $resident_end, 14(%bx)     # what stays resident
    movw %cs, 16(%bx)
    pushw %ds
    pushw %bx
    ldsw 18(%bx), %si               # the DEVICE= line
    movw $80, %cx
2:  lodsb
    cmpb $13, %al
    je 3f
    cmpb $10, %al
    je 3f
    testb %al, %al
    jz 3f
    call put
    loop 2b
3:  movb $13, %al
    call put
    movb $10, %al
    call put
    popw %bx
    popw %ds
    ret

put:                                # AL to the screen and port E9h
    pushw %bx
    outb %al, $0xE9
    movb $0x0E, %ah
    movw $7, %bx
    int $0x10
    popw %bx
    ret
