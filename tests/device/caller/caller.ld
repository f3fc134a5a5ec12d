/* The test caller runs where the handheld loads a program. */
ENTRY(_start)
SECTIONS
{
    . = 0x0C000000;
    .text : { *(.text) *(.text.*) *(.glue_7) *(.glue_7t) *(.rodata) *(.rodata.*) }
    /DISCARD/ : { *(.ARM.attributes) *(.comment) *(.ARM.exidx*) }
}
