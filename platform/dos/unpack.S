# The start of LOMSAP.COM as it lies in the file: this stub and the program
# packed after it (pack.py). The stub moves itself and the packed bytes to
# the top of the memory DOS gave (at most the 64 KiB segment, 256 bytes
# below its end for the stack), unpacks the program from there to 0x100,
# where it was linked to run, and jumps to it: the program then starts as
# if DOS had loaded it so (crt0.cpp). Plain 8086 code, so that on an older
# processor the program's own check says what it needs. pack.py gives
# TOTAL (the bytes of the file) and UNPACKED_END (0x100 and the program's
# bytes).
    .code16
    .text
    .globl _start
_start:
    # PSP:02h is the segment just past the memory DOS gave us; the top,
    # a paragraph below its end or the segment's, less the stack's 256
    # bytes and the file, is where the file goes: above the program.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jbe 1f
    movw $0x1000, %ax
1:
    decw %ax
    movw $4, %cx
2:
    shlw %ax
    loop 2b
    subw $0x100 + TOTAL, %ax
    jc 8f
    cmpw $UNPACKED_END, %ax
    jb 8f
    movw %ax, %di
    movw $0x100, %si
    movw $TOTAL, %cx
    cld
    rep movsb
    # On in the copy.
    movw %ax, %bx
    addw $3f - _start, %bx
    jmp *%bx
3:
    # BX is here. Each group: a flag byte, then eight items, bit 0 first:
    # a literal byte (0), or (1) a word whose upper 12 bits are the
    # distance back less one and whose lower 4 the length less 3.
    leaw data - 3b(%bx), %si
    movw $0x100, %di
4:
    lodsb
    movb %al, %dl
    movb $8, %dh
5:
    cmpw $UNPACKED_END, %di
    jae 7f
    shrb %dl
    jc 6f
    movsb
    jmp 9f
6:
    lodsw
    movw %ax, %cx
    andw $15, %cx
    addw $3, %cx
    movw %ax, %bx
    shrw %bx
    shrw %bx
    shrw %bx
    shrw %bx
    incw %bx
    pushw %si
    movw %di, %si
    subw %bx, %si
    # Byte by byte: a match may overlap what it writes.
    rep movsb
    popw %si
9:
    decb %dh
    jnz 5b
    jmp 4b
7:
    movw $0x100, %ax
    jmp *%ax
8:
    # int 21h AH=09h: the "$"-terminated text at DS:DX; AH=4Ch: end with
    # AL = 1, as the program itself does with too little memory.
    movw $msg, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
msg:
    .ascii "LOMSAP: yeterli bellek yok.\r\n$"
data:
