@ unpress_fxe0 (device/unpress.h): unpacks FXE0 crunched data with the
@ chunk decoder of the FXE0 stub (cruncher/container/stubs/fxe0_core.inc),
@ assembled here for any address and with the output bounded. No working
@ memory; the input is only read.
@
@ unpress_fxe0_bounded.S assembles this file again with UNPRESS_BOUNDED
@ set: the entry takes the crunched data's size, every chunk must end 2
@ bytes or more before the data's end (a chunk word follows it), the
@ decoding core never reads more than one byte past a chunk's end, and no
@ match reads before the output's start.

        .syntax unified
        .arm
        .text
        .equ    UNPRESS_LIBRARY, 1
        .include "unpress_entry.inc"
        .include "fxe0_core.inc"

@ Words on the stack while decoding.
        .equ    CAREFUL_BASE, 0         @ plus_0 of the careful slots
        .equ    INPUT_LIMIT, 4          @ no chunk word is read from here on
        .equ    LENGTH, 8               @ the unpacked length
        .equ    PLAIN_BASE, 12          @ plus_0 of the plain slots
.ifdef UNPRESS_BOUNDED
        .equ    OUT_START, 16           @ the output's first byte
        .equ    FRAME, 24
.else
        .equ    FRAME, 16
.endif

.ifdef UNPRESS_BOUNDED
        .global unpress_fxe0_bounded
        .type   unpress_fxe0_bounded, %function
.else
        .global unpress_fxe0
        .type   unpress_fxe0, %function
.endif
        .p2align 4
fxe0_section:
.ifdef UNPRESS_BOUNDED
unpress_fxe0_bounded:
        UNPRESS_BOUNDED_ENTRY '0', fxe0_return
.else
unpress_fxe0:
        UNPRESS_ENTRY '0', fxe0_return
.endif
        sub     sp, sp, #FRAME
        str     r4, [sp, #LENGTH]
        adr     r5, item_8 - 256
        str     r5, [sp, #PLAIN_BASE]
        add     r5, r5, #(careful_8 - item_8)
        str     r5, [sp, #CAREFUL_BASE]
        add     guard, r1, r4
        sub     guard, guard, #9
        sub     output, r1, #1
.ifdef UNPRESS_BOUNDED
        str     r1, [sp, #OUT_START]
        sub     r5, r8, #2                      @ a chunk word's 2 bytes
.endif
        add     input, r0, #8
.ifndef UNPRESS_BOUNDED
        add     r5, input, r4, lsl #2           @ four times the length: no
.endif
        str     r5, [sp, #INPUT_LIMIT]          @ stream is near that long

        FXE0_CHUNKS 0

fxe0_end:                                       @ exactly the length written?
        sub     r0, output, guard
        cmp     r0, #8
        ldreq   r0, [sp, #LENGTH]
        beq     fxe0_leave
fxe0_overrun:
fxe0_malformed:
        mov     r0, #UNPRESS_ERROR_MALFORMED
fxe0_leave:
        add     sp, sp, #FRAME
fxe0_return:
        UNPRESS_RETURN
.ifdef UNPRESS_BOUNDED
        .size   unpress_fxe0_bounded, . - unpress_fxe0_bounded
.else
        .size   unpress_fxe0, . - unpress_fxe0
.endif
