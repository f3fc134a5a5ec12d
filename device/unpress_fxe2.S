@ unpress_fxe2 (device/unpress.h): unpacks FXE2 crunched data with the
@ chunk decoder of the FXE2 stub (cruncher/container/stubs/fxe2_core.inc).
@ The stub keeps its tables on the stack; here sp points at the caller's
@ working memory while a stream is decoded, and the caller's sp waits in
@ its last words. The crunched data is read as aligned halfwords.
@
@ unpress_fxe2_bounded.S assembles this file again with UNPRESS_BOUNDED
@ set: the entry takes the crunched data's size, and every chunk and the
@ chunk word behind it must lie inside the data.

        .syntax unified
        .arm
        .text
        .equ    UNPRESS_LIBRARY, 1
        .include "unpress_entry.inc"
        .include "fxe2_core.inc"

@ Words behind the table area.
        .equ    SAVED_SP, TABLE_AREA            @ the caller's sp
        .equ    INPUT_LIMIT, TABLE_AREA + 4     @ no chunk word is read from here on
        .equ    LENGTH, TABLE_AREA + 8          @ the unpacked length
        .equ    OUT_START, TABLE_AREA + 12      @ the output's first byte
        .equ    WORK_BYTES, TABLE_AREA + 16
    .if WORK_BYTES != 3024
        .error "UNPRESS_FXE2_WORK_BYTES in unpress.h is out of date"
    .endif

.ifdef UNPRESS_BOUNDED
        .global unpress_fxe2_bounded
        .type   unpress_fxe2_bounded, %function
unpress_fxe2_bounded:
        UNPRESS_BOUNDED_ENTRY '2', fxe2_return
.else
        .global unpress_fxe2
        .type   unpress_fxe2, %function
unpress_fxe2:
        UNPRESS_ENTRY '2', fxe2_return
.endif
        tst     r0, #1
        tsteq   r3, #3
        movne   r0, #UNPRESS_ERROR_ALIGNMENT
        bne     fxe2_return
        str     sp, [r3, #SAVED_SP]
        mov     sp, r3
        str     r4, [sp, #LENGTH]
.ifdef UNPRESS_BOUNDED
        sub     r5, r8, #1                      @ a chunk word's 2 bytes
        add     next_word, r0, #8
.else
        add     next_word, r0, #8
        add     r5, next_word, r4, lsl #1       @ twice the length and 1 KB:
        add     r5, r5, #1024                   @ no stream is near that long
.endif
        str     r5, [sp, #INPUT_LIMIT]
        mov     output, r1
        str     r1, [sp, #OUT_START]
        add     out_end, r1, r4
        b       next_chunk

        FXE2_CHUNKS

fxe2_end:                                       @ exactly the length written?
        cmp     output, out_end
        bne     fxe2_malformed
        ldr     r0, [sp, #LENGTH]
        b       fxe2_leave
fxe2_overrun:
fxe2_malformed:
        mov     r0, #UNPRESS_ERROR_MALFORMED
fxe2_leave:
        ldr     sp, [sp, #SAVED_SP]
fxe2_return:
        UNPRESS_RETURN
.ifdef UNPRESS_BOUNDED
        .size   unpress_fxe2_bounded, . - unpress_fxe2_bounded
.else
        .size   unpress_fxe2, . - unpress_fxe2
.endif
