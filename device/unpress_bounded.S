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
        ldrb    r12, [r0, #3]
        cmp     r12, #'0'
        beq     unpress_fxe0_bounded
        cmp     r12, #'2'
        beq     unpress_fxe2_bounded
        cmp     r12, #'3'
        beq     unpress_fxe3_bounded
        ldrb    r12, [r0]                       @ not ours at all, or a format
        cmp     r12, #'F'                       @ of ours that this library
        ldrbeq  r12, [r0, #1]                   @ does not know
        cmpeq   r12, #'X'
        ldrbeq  r12, [r0, #2]
        cmpeq   r12, #'P'
        moveq   r0, #UNPRESS_ERROR_FORMAT
        movne   r0, #UNPRESS_ERROR_NOT_CRUNCHED
        bx      lr
        .size   unpress_bounded, . - unpress_bounded
