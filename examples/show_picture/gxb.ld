/* The example as a flat GXB image at the start of RAM: the header and the
 * code, the read-only data (the crunched picture), the initialised data;
 * .bss (the screen buffer and the working memory) is not in the file. */
ENTRY(_gxb_header)
SECTIONS
{
    . = 0x0C000000;
    __code_start = .;
    .text : {
        KEEP(*(.gxb_header))
        *(.text .text.*)
        *(.glue_7 .glue_7t .v4_bx)
        *(.rodata .rodata.*)
    }
    . = ALIGN(4);
    __code_end = .;
    __data_start = .;
    .data : { *(.data .data.*) . = ALIGN(4); }
    __data_end = .;
    . = ALIGN(16);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.ARM.attributes) *(.ARM.exidx*) *(.note*) }
}
