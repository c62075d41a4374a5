# IFSHLP.SYS of the test template: a character device driver that does
# nothing. It loads from CONFIG.SYS, says in one line that it is the
# template's, and stays resident with a few bytes: every request is done
# without an error, a read gives no bytes (as NUL does).
    .code16
    .text
    .globl _start
_start:
    .long -1                        # the next driver: none
    .word 0x8000                    # a character device
    .word strategy
    .word interrupt
    .ascii "SABLON$$"               # a name no file of a PC is likely to have
request: .long 0
strategy:
    movw %bx, %cs:request
    movw %es, %cs:request + 2
    lret
interrupt:
    pushw %bx
    pushw %ds
    ldsw %cs:request, %bx
    cmpb $4, 2(%bx)                 # read: no bytes
    jne 1f
    movw $0, 18(%bx)
1:  cmpb $0, 2(%bx)                 # initialisation
    jne 2f
    call init
2:  movw $0x0100, 3(%bx)            # done, no error
    popw %ds
    popw %bx
    lret
resident_end:

# What follows is given back to DOS after the initialisation.
init:
    movw $resident_end, 14(%bx)     # what stays resident
    movw %cs, 16(%bx)
    pushw %ax
    pushw %dx
    pushw %ds
    pushw %cs
    popw %ds
    movw $line, %dx
    movb $0x09, %ah                 # DOS allows 01h-0Ch here
    int $0x21
    popw %ds
    popw %dx
    popw %ax
    ret
line: .ascii "IFSHLP.SYS: lomsap deneme surucusu (ag yok)\r\n$"
