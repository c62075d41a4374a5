# NETBIND.COM and UMB.COM of the test template: a .COM program that takes
# any arguments, does nothing, prints nothing and ends with errorlevel 0.
    .code16
    .text
    .globl _start
_start:
    movw $0x4C00, %ax
    int $0x21
    .ascii "lomsap deneme dosyasi: bir sey yapmaz\r\n"
