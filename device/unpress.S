@ unpress (device/unpress.h): picks the decoder by the magic of the
@ crunched data and hands the call on as it came.

        .syntax unified
        .arm
        .text
        .include "unpress_entry.inc"

        .global unpress
        .type   unpress, %function
unpress:
        UNPRESS_DISPATCH
        .size   unpress, . - unpress
