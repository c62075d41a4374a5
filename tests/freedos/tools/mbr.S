# The master boot record of the power-cut test's hard disk: moves itself
# from 0:7C00 to 0:0600, reads the first sector of the active partition
# (int 13h extended read, by its LBA in the partition table) to 0:7C00 and
# jumps there with DL the BIOS drive and DS:SI at the partition's entry.
# Linked at 0x600; only the partition table (from byte 446) is the disk's.
    .code16
    .text
    .globl _start
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld
    movw $0x7C00, %si
    movw $0x600, %di
    movw $256, %cx
    rep movsw
    ljmp $0, $moved
moved:
    movw $0x7BE, %si                # the partition table, as moved
    movw $4, %cx
1:  testb $0x80, (%si)
    jnz found
    addw $16, %si
    loop 1b
    int $0x18                       # no active partition
found:
    movw 8(%si), %ax
    movw %ax, lba
    movw 10(%si), %ax
    movw %ax, lba + 2
    pushw %si
    movw $dap, %si
    movb $0x42, %ah
    int $0x13
    popw %si
    jc 2f
    cmpw $0xAA55, 0x7DFE
    jne 2f
    ljmp $0, $0x7C00
2:  movw $0x0E45, %ax               # "E": the partition could not be read
    int $0x10
3:  hlt
    jmp 3b
dap: .byte 16, 0
    .word 1, 0x7C00, 0
lba: .long 0, 0
