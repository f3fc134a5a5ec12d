@ FXE0 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ Chunk body: control bytes, read from bit 7 down, interleaved with data
@ bytes. Every item begins with a data byte and a flag bit (1 literal,
@ 0 match); a match goes on with its distance class, extra distance bits and
@ its length code. A new control byte stands in the stream right where the
@ previous one became full.
@
@ Items run in eight slots of four instructions, one for each number u of
@ control bits still unread (8 down to 1), each testing its own bit of the
@ raw control byte and falling into the next; slot 0 loads a new control
@ byte. So a literal costs one test, and the control byte is loaded only
@ when the next item's flag needs it, in front of that item's data byte.
@
@ A match's code bits follow each other with no data byte between them, so
@ a control byte that the code runs into is simply the next stream byte.
@ A match therefore reads its code from a window: the unread bits of the
@ control byte and the 8 bits of the next stream byte, left-aligned in one
@ register, window = (control << 8 | next) << pos, where pos counts the bits
@ of (control << 8 | next) used so far, 16 + 8 - u. The code is read off
@ the window's top with plain compares and shifts, and pos grows by the
@ bits used. Once pos passes 24 the next byte really was a control byte: it
@ is loaded and pos drops by 8. The longer codes refill the window that way
@ before they read on. Distance classes 1 to 5 read their class bits and
@ extra bits in one go: k zero bits, a 1 and k extra bits read as
@ 2^k + extra. The window only peeks at the stream.
@
@ pos also picks the slot: the slots lie 16 bytes apart, slot u at
@ 16 * (0x00C00000 + 24 - u) + 20, so a match leaves its slot with a bl
@ whose return address, shifted right by 4, is pos behind the match's flag
@ and first class bit (the shift amount of a register-shifted operand is
@ its low byte), and every match ends with a jump to 16 * pos + 20.
@
@ The end of a compressed chunk: the two bytes behind it read as zero while
@ it is decoded. A control byte loaded at an item start that was the
@ chunk's last byte ends it; unused (zero) bits behind the last item read as
@ a match of distance class 5, which checks that its data byte lay behind
@ the chunk before it reads on (so the window never peeks past the two zero
@ bytes); and a long match whose length bytes were the chunk's last goes on
@ at slot 0, which ends it.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"
        .include "fxe0_core.inc"

        .equ    STUB_LENGTH, 1008
        .equ    SLOT_BASE, 0x114                @ item_8, 16 * 16 + 20

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP input
        sub     output, r2, #1
        mov     pos_24, #(LOAD_ADDRESS >> 4)
        orr     pos_24, pos_24, #24
        add     pos_27, pos_24, #3
        mov     plus_0, #20

        FXE0_CHUNKS SLOT_BASE

fxe0_end:
run_program:
        sub     sp, sp, #256
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
