# NET.EXE, NMTSR.EXE, TCPTSR.EXE, TINYRFC.EXE, EMSBFR.EXE and DELAY.EXE of
# the test template: an MZ .EXE program that takes any arguments, does
# nothing, prints nothing and ends with errorlevel 0. The header is the
# 28 bytes of the format padded to two paragraphs; the load module after it
# is the code and a note, and the stack lies in the memory that DOS gives
# beyond it (STACK_PARAS paragraphs).
    .code16
    .text
    .globl _start
    .set STACK_PARAS, 16
_start:
    .ascii "MZ"
    .word (end - _start) % 512      # bytes in the last page
    .word (end - _start + 511) / 512  # pages of 512 bytes, the last one partial
    .word 0                         # relocations: none
    .word (code - _start) / 16      # paragraphs of the header
    .word STACK_PARAS               # memory needed beyond the load module
    .word STACK_PARAS               # and the most it wants
    .word (end - code + 15) / 16    # SS: the paragraph after the load module
    .word STACK_PARAS * 16          # SP: the top of the stack
    .word 0                         # checksum: not used
    .word 0                         # IP
    .word 0                         # CS
    .word 0x1C                      # where the relocations would begin
    .word 0                         # not an overlay
    .balign 16, 0
code:
    movw $0x4C00, %ax
    int $0x21
    .ascii "lomsap deneme dosyasi: bir sey yapmaz\r\n"
end:
