/* The decruncher stubs run where the handheld loads a program. */
ENTRY(_start)
SECTIONS
{
    . = 0x0C000000;
    .text : { *(.text) }
    /DISCARD/ : { *(.ARM.attributes) *(.comment) }
}
