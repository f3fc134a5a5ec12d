@ FXE3 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ One range-coded LZ stream with adaptive binary probabilities (docs/fxe3.md),
@ then the block transforms and the branch filter undone over the whole
@ program. The probabilities live as halfwords in the working area, 0x7000
@ bytes at the first multiple of 4 at or above the end of the unpacked
@ block; the block transform table is read where the crunched data lies,
@ which the working area keeps apart from the program; the decoder's other
@ variables stay in the 256-byte buffer below the clock words, which SWI
@ 0x0F only takes over at the very end.
@
@ Bits are decoded with the range normalised before each bit instead of
@ after it: the same bits come out, and the decoder reads no byte that a
@ decoder normalising afterwards would not read, so it never looks past the
@ stream. Trees walk with r7 = 2m, the byte offset of probability m from
@ the tree's base in r11.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 1792

@ The working area, in bytes from its start; every probability up to the
@ end of the literal coders starts at 1024. Every state has a row of 80
@ bytes: isMatch[16], isRep0Long[16], isRep, isRep0, isRep1, isRep2. A
@ tree's base is its unused probability 0, which may be a neighbour's place.
@ A length coder: choice at 0, choice2 at 2, high from 4, low[posState]
@ from 0x202 + 16 posState, mid[posState] from 0x302 + 16 posState. The
@ literal coders begin at 0x1000, 0x600 bytes each, so that 16 of them end
@ at 0x7000.
        .equ    ROW, 80
        .equ    IS_REP0_LONG, 32
        .equ    IS_REP, 64
        .equ    IS_REP0, 66
        .equ    IS_REP1, 68
        .equ    IS_REP2, 70
        .equ    DIST_SLOT, 0x3C0        @ 4 x 64
        .equ    ALIGN, 0x5C0            @ 16
        .equ    MATCH_LEN, 0x600        @ 0x400 bytes each
        .equ    REP_LEN, 0xA00
        .equ    DIST_SPECIAL, 0xE80     @ 115
        .equ    LITERAL, 0x1000
        .equ    LOW, 0x200              @ 16 posStates x 16 bytes
        .equ    MID, 0x300

@ Variables at sp, in the buffer of SWI 0x0F.
        .equ    END, 0                  @ end of the program
        .equ    START, 4                @ first byte of the program
        .equ    PB_MASK, 8              @ (1 << pb) - 1
        .equ    LIT_MASK, 12            @ (1 << (8 + lp)) - 1
        .equ    LIT_SHIFT, 16           @ 8 - lc
        .equ    REP1, 20                @ rep1 + 1, rep2 + 1, rep3 + 1
        .equ    REP2, 24
        .equ    REP3, 28
        .equ    FILTER, 32              @ the stream's first byte: filter and flags
        .equ    LEN, 36                 @ a new match's length while its distance is read
        .equ    TABLE, 40               @ the block transform table, if the flag says so
        .equ    STRIDE, 44              @ 2 x the row width of picture blocks, if any

@ Registers while decoding; r7 is the tree position, r8 and r9 the bit
@ decoder's scratch, r10 to r12 scratch and lr the return from normalize.
range           .req    r0              @ the range coder's range
code            .req    r1              @ the range coder's code
input           .req    r2              @ the next stream byte
output          .req    r3              @ where the next unpacked byte goes
probs           .req    r4              @ the working area
state           .req    r5              @ state * ROW
rep0            .req    r6              @ the last distance + 1

@ Decodes one bit with the probability at \addr: C is the bit.
.macro DECODE addr:vararg
        cmp     range, #0x01000000
        bllo    normalize
        ldrh    r8, \addr
        mov     r9, range, lsr #11
        mul     r9, r8, r9              @ bound
        cmp     code, r9
        subhs   code, code, r9
        subhs   range, range, r9
        subhs   r8, r8, r8, lsr #5
        movlo   range, r9
        rsblo   r9, r8, #2048
        addlo   r8, r8, r9, lsr #5
        strh    r8, \addr
.endm

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP r8
        sub     sp, sp, #256

        @ the stream header and the variables
        ldr     r1, [r8, #-4]
        add     r1, r2, r1              @ END
        ldrb    r11, [r8], #1           @ filter and flags
        ldrb    r10, [r8], #1           @ lc | lp << 3 | pb << 5
        str     r8, [sp, #TABLE]
        tst     r11, #0x10              @ a table: a byte per 64 KB block
        subne   r9, r1, r2
        subne   r9, r9, #1
        addne   r8, r8, r9, lsr #16
        addne   r8, r8, #1
        tst     r11, #0x20              @ a row width, in pixels
        ldrbne  r9, [r8], #1
        ldrbne  r12, [r8], #1
        orrne   r9, r9, r12, lsl #8
        movne   r9, r9, lsl #1
        strne   r9, [sp, #STRIDE]
        mov     r6, #1
        mov     r3, r10, lsr #5
        mov     r3, r6, lsl r3
        sub     r3, r3, #1              @ PB_MASK
        mov     r12, r10, lsr #3
        and     r12, r12, #3            @ lp
        add     r4, r12, #8
        mov     r4, r6, lsl r4
        sub     r4, r4, #1              @ LIT_MASK
        and     r10, r10, #7
        rsb     r5, r10, #8             @ LIT_SHIFT
        add     r12, r12, r10           @ lc + lp
        mov     r7, #1
        mov     r9, #1
        stmia   sp, {r1-r7, r9, r11}    @ END to FILTER, the reps 0

        @ every probability 1024
        add     r4, r1, #3
        bic     r4, r4, #3              @ the working area
        add     r10, r4, #LITERAL
        mov     r9, #0x600
        add     r10, r10, r9, lsl r12
        mov     r0, #0x400
        orr     r0, r0, r0, lsl #16
        mov     r5, r0
1:      stmdb   r10!, {r0, r5}
        cmp     r10, r4
        bhi     1b

        mov     output, r2              @ from the start-up
        mov     input, r8
        mov     state, #0               @ rep0 + 1 is 1
        cmp     output, code
        beq     decoded                 @ no range-coded data at all
        bl      normalize               @ code: the first four bytes
        bl      normalize
        bl      normalize
        bl      normalize
        mvn     range, #0

item:
        ldmia   sp, {r9, r10, r12}      @ END, START, PB_MASK
        cmp     output, r9
        bhs     decoded
        sub     r7, output, r10         @ pos
        and     r10, r7, r12            @ posState
        add     r11, probs, state       @ the state's row
        add     r12, r11, r10, lsl #1
        DECODE  [r12]                   @ isMatch
        bhs     match

        @ a literal, with the coder of ctx; at pos 0 the byte before is
        @ the top byte of the length word, 0
        ldrb    r9, [output, #-1]
        ldr     r8, [sp, #LIT_MASK]
        orr     r9, r9, r7, lsl #8
        and     r9, r9, r8
        ldr     r8, [sp, #LIT_SHIFT]
        mov     r9, r9, lsr r8          @ ctx
        add     r9, r9, r9, lsl #1
        add     r11, probs, r9, lsl #9
        add     r11, r11, #LITERAL
        mov     r7, #2
        cmp     state, #7 * ROW
        blo     plain
        @ after a match: the bits of the byte rep0 + 1 back select the
        @ probabilities until a decoded bit differs from its bit
matched:
        ldrb    r10, [output, -rep0]
        add     r11, r11, #0x200
        mov     r10, r10, lsl #1
matched_loop:
        mov     r10, r10, lsl #1
        and     r12, r10, #0x200        @ the match bit << 9
        add     r12, r12, r7
        DECODE  [r11, r12]
        add     r7, r7, r7
        addhs   r7, r7, #2
        eor     r9, r7, r12, lsr #8
        tst     r9, #2
        subne   r11, r11, #0x200        @ a mismatch: on with the plain tree
        bne     plain
        cmp     r7, #0x200
        blo     matched_loop
plain:                                  @ the rest of the tree, if any
        mov     r12, #0x200
        adr     r10, literal_done
        cmp     r7, r12
        blo     tree_loop
literal_done:
        mov     r7, r7, lsr #1
        strb    r7, [output], #1
        subs    state, state, #3 * ROW  @ 0-3 -> 0, 4-9 -> -3, 10-11 -> -6
        movmi   state, #0
        cmp     state, #7 * ROW
        subhs   state, state, #3 * ROW
        b       item

match:                                  @ r11 = row, r10 = posState
        add     r12, r11, #IS_REP
        bl      bit
        bhs     rep
        add     r12, sp, #REP1          @ a new distance: the reps move up
        ldmia   r12, {r8, r9}
        stmia   r12, {rep0, r8, r9}
        cmp     state, #7 * ROW
        movlo   state, #7 * ROW
        movhs   state, #10 * ROW
        add     r12, probs, #MATCH_LEN
        b       length

rep:
        add     r12, r11, #IS_REP0
        bl      bit
        bhs     rep_other
        add     r12, r11, r10, lsl #1
        add     r12, r12, #IS_REP0_LONG
        bl      bit
        bhs     rep_length
        cmp     state, #7 * ROW         @ a short rep: one byte from rep0
        movlo   state, #9 * ROW
        movhs   state, #11 * ROW
        ldrb    r8, [output, -rep0]
        strb    r8, [output], #1
        b       item
rep_other:                              @ the used distance goes to the front
        add     r12, r11, #IS_REP1
        bl      bit
        ldrlo   r7, [sp, #REP1]         @ rep1
        strlo   rep0, [sp, #REP1]
        movlo   rep0, r7
        blo     rep_length
        add     r12, r11, #IS_REP2
        bl      bit
        add     r12, sp, #REP1
        ldmia   r12, {r7, r8, r9}       @ rep1, rep2, rep3
        eorhs   r8, r8, r9              @ rep3: swap it with rep2
        eorhs   r9, r9, r8
        eorhs   r8, r8, r9
        stmia   r12, {rep0, r7, r9}
        mov     rep0, r8
rep_length:
        cmp     state, #7 * ROW
        movlo   state, #8 * ROW
        movhs   state, #11 * ROW
        add     r12, probs, #REP_LEN

@ The length with the coder at r12 and posState in r10. Ends at
@ length_done with r7 = 2 len + 12.
length:
        bl      bit                     @ choice
        add     r11, r12, r10, lsl #4
        add     r11, r11, #LOW
        adr     r10, length_done
        blo     1f
        add     r12, r12, #2
        bl      bit                     @ choice2
        add     r11, r11, #MID - LOW
        adr     r10, length_mid
        blo     1f
        mov     r11, r12                @ high
        mov     r12, #0x200
        adr     r10, length_high
        b       tree
1:      mov     r12, #16
        b       tree
length_high:
        sub     r7, r7, #480
length_mid:
        add     r7, r7, #16
length_done:
        cmp     state, #8 * ROW         @ a rep match: copy
        cmpne   state, #11 * ROW
        beq     copy

        @ a new distance: its slot with the coder of min(len - 2, 3)
        str     r7, [sp, #LEN]
        sub     r8, r7, #16
        cmp     r8, #6
        movhi   r8, #6
        add     r11, probs, #DIST_SLOT
        add     r11, r11, r8, lsl #6
        mov     r12, #128
        adr     r10, slot_done
        b       tree
slot_done:
        mov     r7, r7, lsr #1
        sub     r7, r7, #64             @ slot
        cmp     r7, #4
        movlo   rep0, r7
        blo     distance_done
        and     rep0, r7, #1
        orr     rep0, rep0, #2
        mov     r12, r7, lsr #1
        sub     r12, r12, #1            @ bits
        cmp     r7, #14
        bhs     direct
        mov     r10, rep0, lsl r12
        sub     r11, r10, r7
        add     r11, probs, r11, lsl #1
        add     r11, r11, #DIST_SPECIAL
        bic     r12, r10, r10, lsr #1   @ 2 << bits
        adr     r10, reverse
        b       tree
direct:                                 @ bits - 4 direct bits, then 4 align bits
        sub     r12, r12, #4
1:      cmp     range, #0x01000000
        bllo    normalize
        mov     range, range, lsr #1
        cmp     code, range
        subhs   code, code, range
        adc     rep0, rep0, rep0
        subs    r12, r12, #1
        bne     1b
        add     r11, probs, #ALIGN
        mov     r12, #32
        adr     r10, reverse
        b       tree

@ A reverse tree walks like a tree: its bits, last one first, go into rep0.
reverse:
        mov     r7, r7, lsr #1
1:      movs    r7, r7, lsr #1
        adc     rep0, rep0, rep0
        cmp     r7, #1
        bne     1b
distance_done:
        add     rep0, rep0, #1
        ldr     r7, [sp, #LEN]

copy:                                   @ r7 = 2 len + 12
        sub     r7, r7, #12
1:      ldrb    r8, [output, -rep0]
        strb    r8, [output], #1
        subs    r7, r7, #2
        bne     1b
        b       item

@ The tree at r11 until r7 reaches r12; returns to r10.
tree:
        mov     r7, #2
tree_loop:
        DECODE  [r11, r7]
        add     r7, r7, r7
        addhs   r7, r7, #2
        cmp     r7, r12
        blo     tree_loop
        mov     pc, r10

@ One bit with the probability at r12, C is the bit.
bit:
        cmp     range, #0x01000000
        ldrblo  r9, [input], #1
        movlo   range, range, lsl #8
        orrlo   code, r9, code, lsl #8
        ldrh    r8, [r12]
        mov     r9, range, lsr #11
        mul     r9, r8, r9
        cmp     code, r9
        subhs   code, code, r9
        subhs   range, range, r9
        subhs   r8, r8, r8, lsr #5
        movlo   range, r9
        rsblo   r9, r8, #2048
        addlo   r8, r8, r9, lsr #5
        strh    r8, [r12]
        mov     pc, lr

normalize:
        ldrb    r9, [input], #1
        mov     range, range, lsl #8
        orr     code, r9, code, lsl #8
        mov     pc, lr

@ The block transforms: in each block with a delta code (1 to 3, 6), from
@ its start (or from START + distance) on, each byte gains the byte
@ `distance` = 1 << (code - 1) (code 6: a row, STRIDE) before it; in each
@ block with code 4 (5) the bytes of each whole word (halfword) go back in
@ order.
decoded:
        ldmia   sp, {r10, r11}          @ END, START
        ldr     r12, [sp, #FILTER]
        ldr     r7, [sp, #TABLE]
        mov     r3, r11
        tst     r12, #0x10
        beq     filter
blocks: cmp     r3, r10
        bhs     filter
        ldrb    r8, [r7], #1            @ the block's code
        add     r4, r3, #0x10000        @ the block's end
        cmp     r4, r10
        movhi   r4, r10
        subs    r8, r8, #1
        blo     next_block
        cmp     r8, #4
        ldrhi   r6, [sp, #STRIDE]
        bhi     rows
        beq     halfwords
        cmp     r8, #3
        beq     words
        mov     r6, #1
        mov     r6, r6, lsl r8          @ distance
rows:   add     r9, r11, r6
        cmp     r3, r9
        movlo   r3, r9
1:      cmp     r3, r4
        bhs     next_block
        ldrb    r8, [r3, -r6]
        ldrb    r9, [r3]
        add     r9, r9, r8
        strb    r9, [r3], #1
        b       1b
words:  add     r9, r3, #4
        cmp     r9, r4
        bhi     next_block
        ldrb    r0, [r3]
        ldrb    r1, [r3, #1]
        ldrb    r2, [r3, #2]
        ldrb    r5, [r3, #3]
        strb    r5, [r3], #1
        strb    r2, [r3], #1
        strb    r1, [r3], #1
        strb    r0, [r3], #1
        b       words
halfwords:
        add     r9, r3, #2
        cmp     r9, r4
        bhi     next_block
        ldrb    r0, [r3]
        ldrb    r1, [r3, #1]
        strb    r1, [r3], #1
        strb    r0, [r3], #1
        b       halfwords
next_block:
        mov     r3, r4
        b       blocks

@ The branch filter, over the places that have 4 bytes: p < END - 3.
filter:
        and     r12, r12, #15
        mov     r3, r11
        sub     r10, r10, #3
        cmp     r12, #1
        blo     run_program
        bne     thumb
arm:    @ BL: the 24-bit field less (p - START) >> 2
        cmp     r3, r10
        bhs     run_program
        ldrb    r8, [r3, #3]
        cmp     r8, #0xEB
        bne     1f
        ldrb    r8, [r3]
        ldrb    r9, [r3, #1]
        ldrb    r12, [r3, #2]
        orr     r8, r8, r9, lsl #8
        orr     r8, r8, r12, lsl #16
        sub     r9, r3, r11
        sub     r8, r8, r9, lsr #2
        strb    r8, [r3]
        mov     r8, r8, lsr #8
        strb    r8, [r3, #1]
        mov     r8, r8, lsr #8
        strb    r8, [r3, #2]
1:      add     r3, r3, #4
        b       arm
thumb:  @ BL pair: the 22-bit value less (p - START) >> 1
        add     r11, r11, #2            @ the pair found lies at r3 - 2
1:      cmp     r3, r10
        bhs     run_program
        ldrb    r8, [r3, #1]
        add     r3, r3, #2
        eor     r8, r8, #0xF0
        cmp     r8, #8                  @ 11110xxx ...
        bhs     1b
        ldrb    r9, [r3, #1]
        eor     r9, r9, #0xF8
        cmp     r9, #8                  @ ... and 11111xxx
        bhs     1b
        ldrb    r12, [r3, #-2]
        orr     r8, r12, r8, lsl #8     @ the high 11 bits
        ldrb    r12, [r3]
        orr     r9, r12, r9, lsl #8     @ the low 11 bits
        orr     r8, r9, r8, lsl #11
        sub     r9, r3, r11
        sub     r8, r8, r9, lsr #1
        strb    r8, [r3]
        mov     r9, r8, lsr #8
        orr     r9, r9, #0xF8
        strb    r9, [r3, #1]
        mov     r9, r8, lsr #11
        strb    r9, [r3, #-2]
        mov     r9, r8, lsr #19
        and     r9, r9, #7
        orr     r9, r9, #0xF0
        strb    r9, [r3, #-1]
        add     r3, r3, #2
        b       1b

run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
