/* LOMSAP.COM: a flat tiny-model image. DOS loads a .COM right after the
   256-byte PSP, so everything is linked at offset 0x100 of one segment
   (CS = DS = ES = SS). The entry code comes first, the BSS and the stack
   follow the image and are not part of the file. The link gives an ELF
   file, so that --gc-sections can drop what nothing uses; objcopy -O binary
   then writes the loaded bytes from offset 0x100 on as the .COM image. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The deepest call chain (the install with its writers) takes about 1.3 KiB;
   the rest is room for interrupt handlers that run on the program's stack. */
STACK_SIZE = 0x800;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /* The stack grows down from __stack_top; the program keeps the
       paragraphs up to there and gives the rest back to DOS. */
    __stack_top = ALIGN(__bss_end + STACK_SIZE, 16);
    __keep_paras = __stack_top / 16;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .ctors) }
}

/* The image is kept small on purpose: it and the memory it holds while a
   command runs come out of what the command interpreter gets. The build
   sets each program's limit (--defsym=__image_limit=BYTES); an image linked
   without one (a benchmark's probe) only has to fit the segment. */
PROVIDE(__image_limit = 0xF000);
ASSERT(__image_end - 0x100 <= __image_limit, "LOMSAP.COM: the image has grown past its limit (__image_limit)")
ASSERT(__stack_top <= 0xFFF0, "LOMSAP.COM: image, data and stack do not fit one 64 KiB segment")
