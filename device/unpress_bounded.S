@ unpress_bounded (device/unpress.h): picks the bounded decoder by the
@ magic of the crunched data, once its size shows that the magic is there,
@ and hands the call on as it came.

        .syntax unified
        .arm
        .text
        .include "unpress_entry.inc"

        .global unpress_bounded
        .type   unpress_bounded, %function
unpress_bounded:
        cmp     r1, #8                          @ shorter than a header
        movlo   r0, #UNPRESS_ERROR_MALFORMED
        bxlo    lr
        UNPRESS_DISPATCH _bounded
        .size   unpress_bounded, . - unpress_bounded
