@ unpress (device/unpress.h): picks the decoder by the magic of the
@ crunched data and hands the call on as it came.

        .syntax unified
        .arm
        .text
        .include "unpress_entry.inc"

        .global unpress
        .type   unpress, %function
unpress:
        ldrb    r12, [r0, #3]
        cmp     r12, #'0'
        beq     unpress_fxe0
        cmp     r12, #'2'
        beq     unpress_fxe2
        cmp     r12, #'3'
        beq     unpress_fxe3
        ldrb    r12, [r0]                       @ not ours at all, or a format
        cmp     r12, #'F'                       @ of ours that this library
        ldrbeq  r12, [r0, #1]                   @ does not know
        cmpeq   r12, #'X'
        ldrbeq  r12, [r0, #2]
        cmpeq   r12, #'P'
        moveq   r0, #UNPRESS_ERROR_FORMAT
        movne   r0, #UNPRESS_ERROR_NOT_CRUNCHED
        bx      lr
        .size   unpress, . - unpress
