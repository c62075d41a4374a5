# The FAT16 boot sector of the power-cut test's hard disk. The test puts
# KERNEL.SYS first on the freshly made file system, so it lies in one piece;
# the test writes its first sector (from the partition's start) and its
# length in sectors into the last words before the signature. The sector
# moves itself to 1FE0:7C00 (the kernel is loaded over 0:7C00), reads the
# kernel to 0060:0000 and jumps there with the BIOS drive in BL and DL, as
# FreeDOS's own boot sectors do. Bytes 3 to 61 (the BPB) are the disk's.
    .code16
    .text
    .globl _start
_start:
    jmp main
    nop
    .org 0x1C
hidden: .long 0                     # sectors before the partition
    .org 62
main:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw $0x1FE0, %ax
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld
    movw $0x7C00, %si
    movw %si, %di
    movw $256, %cx
    rep movsw
    ljmp $0x1FE0, $moved
moved:
    pushw %cs
    popw %ds
    movb %dl, drive
    movl kernel_at, %eax
    addl hidden, %eax
    movl %eax, lba
    movw kernel_sectors, %cx
1:  movw $dap, %si
    movb $0x42, %ah
    movb drive, %dl
    pushw %cx
    int $0x13
    popw %cx
    jc fail
    addw $0x20, seg                 # the next 512 bytes
    addl $1, lba
    loop 1b
    movb drive, %bl
    movb %bl, %dl
    ljmp $0x60, $0
fail:
    movw $0x0E45, %ax               # "E": the kernel could not be read
    int $0x10
2:  hlt
    jmp 2b
drive: .byte 0
dap: .byte 16, 0
    .word 1, 0
seg: .word 0x60
lba: .long 0, 0
    .org 504
kernel_at: .long 0                  # written by the test
kernel_sectors: .word 0             # written by the test
    .word 0xAA55
