@ unpress_fxe3 (device/unpress.h): unpacks FXE3 crunched data with the
@ stream decoder of the FXE3 stub (cruncher/container/stubs/fxe3_core.inc).
@ The stub keeps its variables on the stack and its probabilities behind
@ the program; here sp points at the caller's working memory while a
@ stream is decoded: the variables, the caller's sp, the block transform
@ table and then the probabilities. The checksum behind the stream is not
@ read.

        .syntax unified
        .arm
        .text
        .equ    UNPRESS_LIBRARY, 1
        .include "unpress_entry.inc"
        .include "fxe3_core.inc"

@ Words behind the decoder's variables (END to END_LESS_2), then the copy
@ of the block transform table (a byte per block of at least 8 KB of at
@ most 8 MB).
        .equ    SAVED_SP, 56                    @ the caller's sp
        .equ    LENGTH, 60                      @ the unpacked length
        .equ    TABLE_COPY, 64
        .equ    PROBABILITIES, TABLE_COPY + 1024
        .equ    WORK_BYTES, PROBABILITIES + 0xB000
    .if WORK_BYTES != 46144
        .error "UNPRESS_FXE3_WORK_BYTES in unpress.h is out of date"
    .endif

        .global unpress_fxe3
        .type   unpress_fxe3, %function
unpress_fxe3:
        UNPRESS_ENTRY '3', fxe3_return
        tst     r3, #3
        movne   r0, #UNPRESS_ERROR_ALIGNMENT
        bne     fxe3_return
        str     sp, [r3, #SAVED_SP]
        mov     sp, r3
        str     r4, [sp, #LENGTH]
        add     r8, r0, #8
        mov     r2, r1                          @ START
        add     r1, r1, r4                      @ END

        FXE3_STREAM
        FXE3_UNDO

fxe3_done:
        ldr     r0, [sp, #LENGTH]
        b       fxe3_leave
fxe3_overrun:
fxe3_malformed:
        mov     r0, #UNPRESS_ERROR_MALFORMED
fxe3_leave:
        ldr     sp, [sp, #SAVED_SP]
fxe3_return:
        UNPRESS_RETURN
        .size   unpress_fxe3, . - unpress_fxe3
