# MARK.COM: writes its command line to qemu's debug console (port E9h) as a
# line of its own, so a test can tell how far a boot came and when.
    .code16
    .text
    .globl _start
_start:
    movb $10, %al
    outb %al, $0xE9
    movw $0x81, %si
    movb 0x80, %cl
    xorb %ch, %ch
    jcxz 2f
1:  lodsb
    outb %al, $0xE9
    loop 1b
2:  movb $10, %al
    outb %al, $0xE9
    int $0x20
