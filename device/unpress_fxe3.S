@ unpress_fxe3 (device/unpress.h): unpacks FXE3 crunched data with the
@ stream decoder of the FXE3 stub (cruncher/container/stubs/fxe3_core.inc).
@ The stub keeps its variables on the stack and its probabilities behind
@ the program; here sp points at the caller's working memory while a
@ stream is decoded: the variables, the caller's sp, the block transform
@ table and then the probabilities. The checksum behind the stream is not
@ read.
@
@ unpress_fxe3_bounded runs the same decoder assembled a second time (the
@ stub's code stays as it is), with every byte it takes from the crunched
@ data checked against the end of the input that the caller states: it
@ never reads outside [crunched, crunched + crunchedSize) and refuses data
@ that would make it as malformed. The block transforms and the filter,
@ which work on the output alone, are shared.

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
        .equ    INPUT_END, 60                   @ (bounded) crunched + crunchedSize
        .equ    TABLE_COPY, 64
        .equ    PROBABILITIES, TABLE_COPY + 1024
        .equ    WORK_BYTES, PROBABILITIES + 0xB000
    .if WORK_BYTES != 46144
        .error "UNPRESS_FXE3_WORK_BYTES in unpress.h is out of date"
    .endif

@ The arguments checked, the working memory (r3) aligned to 4 and holding
@ the caller's sp, which then points at it; r8 = the stream header, r2 =
@ START, r1 = END, as FXE3_STREAM takes them. Leaves r12 as it was.
.macro FXE3_ENTER
        UNPRESS_ENTRY '3', fxe3_return
        tst     r3, #3
        movne   r0, #UNPRESS_ERROR_ALIGNMENT
        bne     fxe3_return
        str     sp, [r3, #SAVED_SP]
        mov     sp, r3
        add     r8, r0, #8
        mov     r2, r1                          @ START
        add     r1, r1, r4                      @ END
.endm

        .global unpress_fxe3
        .type   unpress_fxe3, %function
unpress_fxe3:
        FXE3_ENTER

        FXE3_STREAM
        FXE3_UNDO

fxe3_done:
        ldmia   sp, {r0, r1}                    @ END - START: the length
        sub     r0, r0, r1
        b       fxe3_leave
fxe3_overrun:
fxe3_malformed:
        mov     r0, #UNPRESS_ERROR_MALFORMED
fxe3_leave:
        ldr     sp, [sp, #SAVED_SP]
fxe3_return:
        UNPRESS_RETURN
        .size   unpress_fxe3, . - unpress_fxe3

@ r0 crunched, r1 crunchedSize, r2 out, r3 outCapacity, [sp] work: the
@ arguments of unpress_fxe3 after a look at the size, and the end of the
@ input kept at INPUT_END. Less than the 8 bytes of the magic and the
@ length and the 2 of the stream header is malformed.
        .global unpress_fxe3_bounded
        .type   unpress_fxe3_bounded, %function
unpress_fxe3_bounded:
        cmp     r1, #10
        movlo   r0, #UNPRESS_ERROR_MALFORMED
        bxlo    lr
        add     r12, r0, r1                     @ the end of the input
        mov     r1, r2
        mov     r2, r3
        ldr     r3, [sp]
        FXE3_ENTER
        str     r12, [sp, #INPUT_END]

        FXE3_STREAM _bounded, 1
        .size   unpress_fxe3_bounded, . - unpress_fxe3_bounded
