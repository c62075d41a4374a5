# The start of LOMSAP.COM as it lies in the file: this stub and the program
# packed after it (pack.py). The stub moves the packed bytes to PLACE and
# itself to just after them, unpacks the program from there to 0x100, where
# it was linked to run, and jumps to it: the program then starts as if DOS
# had loaded it so (crt0.cpp). PLACE is as low as it can be (pack.py): the
# unpacked bytes, written upwards from 0x100, catch up with the packed ones
# they come from, but never pass the next byte to be read, nor reach the
# stub; so the program needs no more memory to unpack than it needs to run
# (lomsap.ld's __load_paras), give or take a few hundred bytes. Plain 8086
# code, so that on an older processor the program's own check says what it
# needs. pack.py gives TOTAL (the bytes of the file) and PLACE.
    .code16
    .text
    .globl _start
_start:
    # PSP:02h is the segment just past the memory DOS gave us; its top, a
    # paragraph below its end or the segment's, less the stack's 256 bytes,
    # must hold the file from PLACE on.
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
    cmpw $PLACE, %ax
    jb 8f
    # The stub past where the packed bytes go (above the file as loaded),
    # then the packed bytes to PLACE, from their last byte down: the two
    # places may overlap.
    cld
    movw $0x100, %si
    movw $PLACE + TOTAL - (data - _start), %di
    movw $data - _start, %cx
    rep movsb
    movw $0x100 + TOTAL - 1, %si
    movw $PLACE + TOTAL - (data - _start) - 1, %di
    movw $TOTAL - (data - _start), %cx
    std
    rep movsb
    cld
    # On in the copy.
    movw $PLACE + TOTAL - (data - _start) + (3f - _start), %bx
    jmp *%bx
3:
    # Each group: a flag byte, then eight items, its bit 7 first: a
    # literal byte (0), or (1) a word whose upper 12 bits are the distance
    # back less one and whose lower 4 the length less 3; a word of FFFxh
    # ends the program. DL holds the group's bits still to come and a 1
    # below them: a shift that leaves it 0 has shifted out that 1, and the
    # next flag byte is read. Literals, the most items, take four
    # instructions each.
    movw $PLACE, %si
    movw $0x100, %di
    movb $0x80, %dl
    jmp 5f
4:
    movsb
5:
    addb %dl, %dl
    jz 7f
    jnc 4b
6:
    lodsw
    cmpw $0xFFF0, %ax
    jae 9f
    movw %ax, %bx
    movb $4, %cl
    shrw %cl, %ax
    notw %ax
    andw $15, %bx
    leaw 3(%bx), %cx
    movw %si, %bx
    movw %di, %si
    addw %ax, %si
    # Byte by byte: a match may overlap what it writes.
    rep movsb
    movw %bx, %si
    jmp 5b
7:
    # The next flag byte, with the 1 that the shift gave as its end mark.
    lodsb
    adcb %al, %al
    movb %al, %dl
    jnc 4b
    jmp 6b
9:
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
