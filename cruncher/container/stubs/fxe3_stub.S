@ FXE3 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ One range-coded LZ stream with adaptive binary probabilities (docs/fxe3.md),
@ then the block transforms and the branch filter undone over the whole
@ program. The probabilities live as halfwords in the working area, 0xB000
@ bytes at the first multiple of 4 at or above the end of the unpacked
@ block; the block transform table is read where the crunched data lies,
@ which the working area keeps apart from the program; the decoder's other
@ variables stay in the 256-byte buffer below the clock words, which SWI
@ 0x0F only takes over at the very end.
@
@ Bits are decoded with the range normalised before each bit instead of
@ after it: the same bits come out, and the decoder reads no byte that a
@ decoder normalising afterwards would not read, so it never looks past the
@ stream. Bits cost no call where they are many: a literal's bits while
@ they follow the match byte have a loop of their own, and every tree (the
@ rest of a literal, lengths, distances) walks with r7 = 2m - R, the byte
@ offset of probability m from r11 = its base + R for a tree of R / 2
@ leaves, which ends the tree by its sign; each way of a bit has its own
@ path, so no update runs as skipped conditional instructions.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"
        .include "fxe3_core.inc"

        .equ    STUB_LENGTH, 2048

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP r8, 0
        sub     sp, sp, #256

        @ the stream header and the variables
        ldr     r1, [r8, #-4]
        add     r1, r2, r1              @ END
        FXE3_STREAM
        FXE3_UNDO

fxe3_done:
run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
