# UNDER.COM PROGRAM [ARGUMENTS]: runs PROGRAM (a full name with its
# extension) as its child with about `paras` paragraphs of conventional
# memory left free, and ends with its exit code. Memory eaten the way a
# program that starts another does it (a menu, a shell-out): it shrinks
# itself, allocates all the free memory but `paras` paragraphs and runs
# the child in what is left; when the child ends, all of it is freed. The
# word at offset 2 of the file (paras) is patched per run.
    .code16
    .text
    .globl _start
_start:
    jmp 1f
paras: .word 0x0C00
1:  movw $stack_top, %sp
    # Keep this program's own paragraphs only (PSP and code, stack inside).
    movw $((end - _start + 0x100 + 15) / 16), %bx
    movb $0x4A, %ah
    int $0x21
    jc fail
    # The largest free block, less paras: allocated and kept until the end.
    movw $0xFFFF, %bx
    movb $0x48, %ah
    int $0x21
    subw paras, %bx
    jbe 2f
    movb $0x48, %ah
    int $0x21
    jc fail
2:  # The command tail at PSP:80h: the program's name, then its tail.
    movw $0x81, %si
    xorw %cx, %cx
    movb 0x80, %cl
    movw %si, %di
    addw %cx, %di
    movb $0, (%di)          # the tail's end (its CR) becomes a NUL
3:  cmpb $' ', (%si)
    jne 4f
    incw %si
    jmp 3b
4:  movw %si, name
5:  movb (%si), %al
    cmpb $0, %al
    je 6f
    cmpb $' ', %al
    je 6f
    incw %si
    jmp 5b
6:  # The child's tail: what follows the name, its leading blank kept.
    movw $tail + 1, %di
    movb (%si), %al
    movb $0, (%si)          # the name's end
    cmpb $0, %al
    je 8f
    movb %al, (%di)
    incw %si
    incw %di
7:  movb (%si), %al
    cmpb $0, %al
    je 8f
    movb %al, (%di)
    incw %si
    incw %di
    jmp 7b
8:  movb $13, (%di)
    movw %di, %ax
    subw $tail + 1, %ax
    movb %al, tail
    # The parameter block: the environment inherited, the tail, the FCBs.
    movw %cs, %ax
    movw %ax, pb_tail + 2
    movw %ax, pb_fcb1 + 2
    movw %ax, pb_fcb2 + 2
    movw name, %dx
    movw $pb, %bx
    movw $0x4B00, %ax
    int $0x21
    movw %cs, %bx
    movw %bx, %ds
    movw %bx, %es
    movw %bx, %ss
    movw $stack_top, %sp
    jc fail
    movb $0x4D, %ah
    int $0x21
    movb $0x4C, %ah
    int $0x21
fail:
    movw $msg, %dx
    movb $9, %ah
    int $0x21
    movw $0x4CFF, %ax
    int $0x21
msg: .ascii "UNDER: cannot run it\r\n$"
name: .word 0
pb:     .word 0
pb_tail: .word tail, 0
pb_fcb1: .word 0x5C, 0
pb_fcb2: .word 0x6C, 0
tail: .space 130
    .space 256
stack_top:
end:
