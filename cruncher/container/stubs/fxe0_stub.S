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

        .equ    STUB_LENGTH, 1008
        .equ    SLOT_BASE, 0x114                @ item_8, 16 * 16 + 20

input   .req    r1                      @ next crunched byte
output  .req    r2                      @ the last unpacked byte written
control .req    r3                      @ the current control byte, raw
chunk_end .req  r4                      @ one past the chunk's last byte
dist    .req    r5                      @ data byte, then match distance - 1
window  .req    r6                      @ unread code bits, left-aligned
length  .req    r7                      @ match length
pos_24  .req    r8                      @ pos 24 (0x00C00018): item_0
saved   .req    r9                      @ the two bytes behind the chunk
pos_27  .req    r10                     @ pos_24 + 3
pos     .req    r11                     @ bits used: 0x00C00000 + 16 to 32
plus_0  .req    r12                     @ 20: the slot of pos is 16 * pos + 20

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP input
        sub     output, r2, #1
        mov     pos_24, #(LOAD_ADDRESS >> 4)
        orr     pos_24, pos_24, #24
        add     pos_27, pos_24, #3
        mov     plus_0, #20

@ ---------------------------------------------------------------------------
@ Chunks. The two bytes behind a compressed chunk are kept in saved while it
@ is decoded.

next_chunk:
        ldrb    r0, [input], #1
        ldrb    r5, [input], #1
        orr     r0, r0, r5, lsl #8
        movs    r5, r0, lsl #17                 @ C: bit 15, compressed
        add     chunk_end, input, r5, lsr #17
        bcc     stored
        cmn     r5, #0x20000                    @ end marker 0xFFFF (bits 0 to 14
        beq     run_program                     @ all set in no chunk word)
        ldrb    saved, [chunk_end]
        ldrb    r0, [chunk_end, #1]
        orr     saved, saved, r0, lsl #8
        mov     r0, #0
        strb    r0, [chunk_end]
        strb    r0, [chunk_end, #1]
        b       item_0

stored:
        ldrb    r0, [input], #1
        strb    r0, [output, #1]!
        cmp     input, chunk_end
        blo     stored
        b       next_chunk

@ ---------------------------------------------------------------------------
@ Item slots, 16 bytes each: slot u tests bit u - 1. A match calls match;
@ lr = slot u + 12 = 16 * (0x00C00000 + 26 - u), so lr >> 4 is pos behind
@ the match's flag and class bit.

        .org    SLOT_BASE
.macro ITEM_SLOT u
item_\u:
        tst     control, #(1 << (\u - 1))
        ldrb    dist, [input], #1
        bleq    match
        strb    dist, [output, #1]!
.endm

        ITEM_SLOT 8
        ITEM_SLOT 7
        ITEM_SLOT 6
        ITEM_SLOT 5
        ITEM_SLOT 4
        ITEM_SLOT 3
        ITEM_SLOT 2
        ITEM_SLOT 1
item_0:
        ldrb    control, [input], #1
        cmp     input, chunk_end                @ the chunk's last byte: done
        blo     item_8
chunk_done:
        mov     input, chunk_end
        strb    saved, [input]
        mov     r0, saved, lsr #8
        strb    r0, [input, #1]
        b       next_chunk
    .if item_0 - item_8 != 8 * 16
        .error "item slots must be 16 bytes each"
    .endif

@ ---------------------------------------------------------------------------
@ A match: the window starts behind its first class bit (C), 1 for class
@ 0, distances 1 to 256.

match:
        mov     pos, lr, lsr #4
        ldrb    r0, [input]                     @ peek
        orr     r0, r0, control, lsl #8
        movs    window, r0, lsl pos             @ C: the class bit, N: the next
        bcc     far_class
        bpl     length_from_4                   @ class 0 (distance 1 to 256)
        movs    r0, window, lsl #1              @ length 2 or 3 (N: 3)
        add     pos, pos, #2
@ Copies 2 bytes, 3 when N is set.
copy_2_or_3:
        ldrb    r0, [output, -dist]
        strb    r0, [output, #1]!
        ldrb    r0, [output, -dist]
        strb    r0, [output, #1]!
        ldrbmi  r0, [output, -dist]
        strbmi  r0, [output, #1]!
copy_end:
        cmp     pos, pos_24
        addle   pc, plus_0, pos, lsl #4
        ldrb    control, [input], #1
        sub     pos, pos, #8
        add     pc, plus_0, pos, lsl #4

@ ---------------------------------------------------------------------------
@ Distance classes 1 to 5: the first class bit was 0, the window's top is
@ the next one. Class k < 4 is k - 1 more zero bits and a 1, then k extra
@ bits: 2k bits that read as 2^k + extra, so distance - 1 = ((data byte +
@ 255 - 256 / 2^k) << k) + those bits. Classes 1 and 2 read a length of 2
@ or 3 on the spot. Classes 4 and 5 share their code: distance - 1 =
@ ((data byte + 256) << k) + extra - 256.

far_class:
        movs    r0, window, lsl #1              @ C, N: the next two class bits
        bcs     class_1
        bmi     class_2
        movs    r0, window, lsl #3
        bcs     class_3
        bmi     class_4
class_5:                                        @ 00000, 5 extra bits
        cmp     input, chunk_end                @ zero bits behind the last item
        bhi     chunk_done
        mov     length, #5
        b       class_4_5
class_4:                                        @ 00001, 4 extra bits
        mov     length, #4
class_4_5:                                      @ k = length
        add     pos, pos, #4
        cmp     pos, pos_27                     @ fewer than 5 bits left: refill
        movle   window, window, lsl #4
        blgt    advance
        rsb     r0, length, #32
        mov     r0, window, lsr r0              @ the extra bits
        mov     window, window, lsl length
        add     pos, pos, length
        add     dist, dist, #256                @ distance - 1 = ((data byte + 256)
        add     dist, r0, dist, lsl length      @ << k) + extra - 256
        sub     dist, dist, #256
        b       length_checked
class_2:
        mov     r0, window, lsr #(32 - 4)
        add     dist, dist, #191
        add     dist, r0, dist, lsl #2
        movs    r0, window, lsl #5              @ C: length 2 or 3, N: 3
        addcs   pos, pos, #6
        bcs     copy_2_or_3
        mov     window, window, lsl #4
        add     pos, pos, #4
        b       length_checked
class_1:
        mov     r0, window, lsr #(32 - 2)
        add     dist, dist, #127
        add     dist, r0, dist, lsl #1
        movs    r0, window, lsl #3              @ C: length 2 or 3, N: 3
        addcs   pos, pos, #4
        bcs     copy_2_or_3
        mov     window, window, lsl #2
        add     pos, pos, #2
        b       length_from_4
class_3:
        mov     r0, window, lsr #(32 - 6)
        add     dist, dist, #223
        add     dist, r0, dist, lsl #3
        mov     window, window, lsl #6
        add     pos, pos, #6
length_checked:                                 @ fewer than 5 bits left: refill
        cmp     pos, pos_27
        blgt    advance
        movs    r0, window, lsl #1              @ C: 2 or 3, N: 3
        addcs   pos, pos, #2
        bcs     copy_2_or_3

@ ---------------------------------------------------------------------------
@ The length code at the window's top: 1x is 2 or 3, 01xx 4 to 7, 001xxx 8
@ to 15, 0001xxxx 16 to 31, 0000 32 on with length bytes. Below 32 the
@ code's last 2j bits read as the length itself.

length_from_4:                                  @ the window holds 4 bits or more
        cmp     window, #0x40000000
        movhs   length, window, lsr #28
        addhs   pos, pos, #4
        bhs     copy_short
length_from_8:
        cmp     pos, pos_24                     @ fewer than 8 bits left
        blgt    advance
        cmp     window, #0x20000000
        movhs   length, window, lsr #26
        addhs   pos, pos, #6
        bhs     copy_long
        cmp     window, #0x10000000
        movhs   length, window, lsr #24
        addhs   pos, pos, #8
        bhs     copy_long
        add     pos, pos, #4                    @ 0000: the length bytes follow
        cmp     pos, pos_24                     @ the control byte in front of
        ldrbge  control, [input], #1            @ them when the code used up or
        subge   pos, pos, #8                    @ filled the current one
        mov     length, #32
1:      ldrb    r0, [input], #1
        add     length, length, r0
        cmp     r0, #0xFF
        beq     1b
        cmp     input, chunk_end                @ the chunk's last bytes: go on at
        movhs   pos, pos_24                     @ item_0, which ends the chunk
        b       copy_long
@ ---------------------------------------------------------------------------
@ Copies length bytes from distance - 1 = dist behind the last one written,
@ byte by byte from the lowest address up (a match may overlap its own
@ output), eight to a round entered part way for the remainder; then goes
@ on at the item slot of pos.

copy_long:                                      @ 8 bytes or more
        sub     length, length, #1
        and     r0, length, #7
        rsb     r0, r0, #7
        b       copy_jump
copy_short:                                     @ 7 bytes or fewer
        rsb     r0, length, #8
copy_jump:
        add     pc, pc, r0, lsl #3
        nop
1:      .rept   8
        ldrb    r0, [output, -dist]
        strb    r0, [output, #1]!
        .endr
        subs    length, length, #8
        bpl     1b
        b       copy_end
@ The window has used up its control byte (pos > 24): loads the next one and
@ fills the window up to 8 bits or more.
advance:
        ldrb    control, [input], #1
        sub     pos, pos, #8
        ldrb    r0, [input]
        orr     r0, r0, control, lsl #8
        mov     window, r0, lsl pos
        mov     pc, lr

run_program:
        sub     sp, sp, #256
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
