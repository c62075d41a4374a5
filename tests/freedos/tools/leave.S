# LEAVE.COM: stays resident with all but `paras` paragraphs of the memory
# DOS gave it (int 21h 31h), so that the programs that follow find about
# that much conventional memory free. The word at offset 3 of the file
# (paras) is patched per variant.
    .code16
    .text
    .globl _start
_start:
    jmp 1f
paras: .word 0x0100
    # PSP:02h is the segment just past the memory DOS gave us.
1:  movw 2, %dx
    movw %cs, %ax
    subw %ax, %dx
    subw paras, %dx
    movw $0x3100, %ax
    int $0x21
