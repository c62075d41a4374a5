/* LOMSAP.COM: a flat tiny-model image. DOS loads a .COM right after the
   256-byte PSP, so everything is linked at offset 0x100 of one segment
   (CS = DS = ES = SS). The entry code comes first, the BSS and the stack
   follow the image and are not part of the file. The code that only a
   dry run runs (.deneme.*: its code, constants and variables, ../overlay.h)
   comes last in the file, where
   the BSS begins; the entry code moves it to above the stack (and the
   buffers that follow the stack, .gecici) before it
   clears the BSS, so that it lies past what the program keeps while a
   command runs. The link gives an ELF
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
    __kept_image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /* The stack grows down from __stack_top; while a command runs the
       program keeps the paragraphs up to there and no more. */
    __stack_top = ALIGN(__bss_end + STACK_SIZE, 16);
    __keep_paras = __stack_top / 16;
    /* The buffers that no command needs to find again (GECICI_VERI,
       ../platform.h) lie past the stack: a command gets their memory, and
       the program takes it back, cleared, when the command ends
       (exec.cpp). The entry code clears them with the BSS. */
    .gecici __stack_top (NOLOAD) : {
        __gecici_start = .;
        *(.gecici .gecici.*)
        __gecici_end = .;
    }
    /* The dry run's code runs after them and is loaded after .data; the
       program keeps the paragraphs up to its end until it runs a command
       (exec.cpp), and the dry run's memory begins after it. */
    .deneme ALIGN(__gecici_end, 16) : AT(__kept_image_end) { *(.deneme.text) *(.deneme.rodata) *(.deneme.data) }
    __deneme_size = SIZEOF(.deneme);
    __deneme_load_last = LOADADDR(.deneme) + __deneme_size - 1;
    __deneme_last = ADDR(.deneme) + __deneme_size - 1;
    __deneme_end = ALIGN(ADDR(.deneme) + __deneme_size, 16);
    __load_paras = __deneme_end / 16;
    /* Where a command has been run, the dry run's code is not run again:
       its place is the buffer of the copies that the program makes itself
       when the command interpreter cannot be loaded (kendi.cpp), whole
       sectors of it. */
    __kopya_tampon = ADDR(.deneme);
    __kopya_boy = __deneme_size & ~0x1FF;
    __image_end = LOADADDR(.deneme) + __deneme_size;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .ctors) }
}

/* The image is kept small on purpose: it and the memory it holds while a
   command runs come out of what the command interpreter gets. The build
   sets each program's limit (--defsym=__image_limit=BYTES); an image linked
   without one (a benchmark's probe) only has to fit the segment. */
PROVIDE(__image_limit = 0xF000);
ASSERT(__image_end - 0x100 <= __image_limit, "LOMSAP.COM: the image has grown past its limit (__image_limit)")
ASSERT(__kopya_boy >= 0x200 || __deneme_size == 0, "LOMSAP.COM: the copies' buffer is less than a sector")
ASSERT(__deneme_end <= 0xFFF0, "LOMSAP.COM: image, data, stack and the dry run's code do not fit one 64 KiB segment")
