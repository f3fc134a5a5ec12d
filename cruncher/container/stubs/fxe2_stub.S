@ FXE2 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ Every chunk carries two canonical Huffman codes: a length code (16 values,
@ lengths up to 7) with which the 377 main-code lengths are sent, then the
@ main code (literals, the end symbol, 120 match classes, lengths up to 15).
@ Bits come in little-endian 16-bit words, most significant bit first.
@
@ Bit reader: r3 holds the window W, left-aligned; r4 = (-s) << 24 where s is
@ the spare count. Taking k bits shifts W and adds k << 24 to r4; when r4
@ turns non-negative the next word goes in below the unread bits. Words at
@ or behind the next chunk word are never read (zero bits go in instead):
@ the window looks up to two words ahead, and behind the last chunk lie only
@ the end marker and the top of memory.
@
@ Both codes of a chunk are decoded through the same kind of table, built
@ by one routine from the code lengths: the used symbols in canonical order
@ (halfwords) and one group record per code length 1 to 15, then a closing
@ record. A record holds the first window above the length's codes, halved
@ so that it fits in 32 bits (lengths without codes repeat the one before),
@ and where the length's code 0 would stand in the symbol list. The search
@ takes the first record above the window. The main code has a 512-word
@ table in front of that, indexed by the next 9 bits: symbol << 8 | code
@ length for the codes of up to 9 bits, 256 << 8 (end symbol, no bits) for
@ the longer ones, which go to the search. The table is filled by giving
@ each code of up to 9 bits its 2^(9 - length) entries in canonical order.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 884

@ Offsets in the table area. The main-code lengths and the length-code
@ lengths are only needed until the main table is filled.
        .equ    MAIN_TABLE, 0           @ 512 words
        .equ    LENGTH_LENGTHS, 0       @ 16 bytes
        .equ    MAIN_LENGTHS, 16        @ 377 bytes
        .equ    SYMBOLS, 2048           @ up to 377 halfwords
        .equ    SAVED_LR, 2804          @ return address of build
        .equ    SAVED_END, 2808         @ end of the code lengths in build
        .equ    GROUPS, 2816            @ 16 records of 2 words
        .equ    NEXT, 2944              @ 16 words: per code length, its
                                        @ count, then its next list entry
        .equ    TABLE_AREA, 0xBC0

@ registers: r1 input, r2 output, r3 window, r4 spare count, r6 table area,
@ r8 next chunk word; refill uses r11 and r12.

@ Takes the number of bits in the low byte of \reg.
.macro TAKE_REG reg
        mov     r3, r3, lsl \reg
        adds    r4, r4, \reg, lsl #24
        blpl    refill
.endm

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP r8
        sub     sp, sp, #TABLE_AREA
        mov     r6, sp

next_chunk:                                     @ r8: the chunk word
        mov     r1, r8
        ldrh    r0, [r1], #2
        add     r8, r1, r0
        cmp     r0, #0xFF00                     @ end marker 0xFFFF; chunks
        bhi     run_program                     @ stay below 0xC000 bytes
        mov     r3, #0
        mov     r4, #0x10000000                 @ two words go in
        bl      refill
        bl      refill

        @ the 16 length-code lengths, 3 bits each, and their code
        mov     r9, r6
        add     r7, r6, #LENGTH_LENGTHS + 16
1:      mov     r0, #3
        bl      getbits
        sub     r0, r0, #8
        strb    r0, [r9], #1
        cmp     r9, r7
        blo     1b
        sub     r9, r9, #16
        bl      build

        @ the 377 main-code lengths, and their code
        add     r9, r6, #MAIN_LENGTHS
        add     r7, r9, #0x100
        add     r7, r7, #121
2:      bl      search
        TAKE_REG r5
        mov     r0, r5, lsr #8
        strb    r0, [r9], #1
        cmp     r9, r7
        blo     2b
        add     r9, r6, #MAIN_LENGTHS
        bl      build

        @ the main table: each code of up to 9 bits fills its 2^(9 - length)
        @ entries, in canonical order from index 0; the rest go to the search
        add     r9, r6, #SYMBOLS
        mov     r10, r6
        add     r12, r6, #NEXT
        mov     r11, #1                         @ code length
3:      ldr     r7, [r12, r11, lsl #2]          @ behind the length's symbols
        mov     r5, #512
        mov     r5, r5, lsr r11                 @ entries per code
        b       5f
4:      ldrh    r0, [r9], #2
        orr     r0, r11, r0, lsl #8
        mov     lr, r5
6:      str     r0, [r10], #4
        subs    lr, lr, #1
        bne     6b
5:      cmp     r9, r7
        blo     4b
        add     r11, r11, #1
        cmp     r11, #10
        blo     3b
        mov     r0, #0x10000
        add     r7, r6, #2048
7:      cmp     r10, r7
        strlo   r0, [r10], #4
        blo     7b

        @ the chunk's tokens
decode:
        mov     r7, r3, lsr #23
        ldr     r5, [r6, r7, lsl #2]
symbol:                                         @ r5 = symbol << 8 | bits
        TAKE_REG r5
        mov     r7, r5, lsr #8
        subs    r0, r7, #256
        strbmi  r7, [r2], #1                    @ literal
        bmi     decode
        subs    r7, r0, #1
        bpl     match
        ands    r0, r5, #0xFF                   @ end symbol: the next chunk
        bne     next_chunk
        add     r10, r6, #GROUPS                @ a code longer than 9 bits
        add     r10, r10, #(9 * 8)
        bl      search_from
        b       symbol

match:  @ r7 = 8 d + n: length = 1 + 2^n + n bits, distance = 2^d + d bits
        and     r0, r7, #7
        bl      getbits
        add     r10, r0, #1
        mov     r0, r7, lsr #3
        bl      getbits
        tst     r10, #1                         @ two bytes a round, one
        bne     5f                              @ in the first for odd lengths
4:      ldrb    r12, [r2, -r0]
        strb    r12, [r2], #1
5:      ldrb    r12, [r2, -r0]
        strb    r12, [r2], #1
        subs    r10, r10, #2
        bgt     4b
        b       decode

@ Takes r0 bits (0 to 15) and returns 2^r0 + their value in r0.
getbits:
        rsb     r12, r0, #32
        mov     r12, r3, lsr r12                @ 0 when no bits are taken
        mov     r3, r3, lsl r0
        adds    r4, r4, r0, lsl #24
        mov     r11, #1
        orr     r0, r12, r11, lsl r0
        bpl     refill
        mov     pc, lr

refill:  @ never beyond the chunk: the last one may end right below the top
        cmp     r1, r8
        ldrhlo  r12, [r1], #2
        movhs   r12, #0
        mov     r11, r4, lsr #24
        orr     r3, r3, r12, lsl r11
        sub     r4, r4, #0x10000000
        mov     pc, lr

@ The symbol whose code begins the window: r5 = symbol << 8 | length,
@ r11 = 32 - length.
search:
        add     r10, r6, #GROUPS
search_from:
        ldmia   r10!, {r11, r12}
        cmp     r11, r3, lsr #1
        bls     search_from
        and     r5, r12, #0xFF                  @ the code length
        rsb     r11, r5, #32
        mov     r0, r3, lsr r11                 @ the code
        add     r0, r12, r0, lsl #9
        mov     r0, r0, asr #8
        ldrh    r0, [r6, r0]
        orr     r5, r5, r0, lsl #8
        mov     pc, lr

@ Builds the symbol list and the group records from the code lengths at r9
@ up to r7: counts the codes of each length, gives each length its place in
@ the list, then puts the symbols there in order. Leaves in NEXT, for each
@ length, the end of its symbols. Uses r0, r5, r7, r10 to r12 and lr.
build:
        str     lr, [r6, #SAVED_LR]
        str     r7, [r6, #SAVED_END]
        add     r12, r6, #NEXT
        mov     r0, #0
        mov     r10, #16
6:      subs    r10, r10, #1
        str     r0, [r12, r10, lsl #2]
        bne     6b
        mov     r10, r9
7:      ldrb    r0, [r10], #1                   @ the count of each length
        ldr     r5, [r12, r0, lsl #2]
        add     r5, r5, #1
        str     r5, [r12, r0, lsl #2]
        cmp     r10, r7
        blo     7b
        add     r5, r6, #SYMBOLS                @ where the length's codes begin
        mov     r11, r5                         @ where code 0 of the length goes
        add     r7, r6, #GROUPS
        mov     r10, #1                         @ code length
8:      ldr     r0, [r12, r10, lsl #2]
        str     r5, [r12, r10, lsl #2]
        add     r5, r5, r0, lsl #1
        sub     r0, r5, r11                     @ 2 x (last code + 1)
        rsb     lr, r10, #30
        mov     r0, r0, lsl lr                  @ first window above, halved
        sub     lr, r11, r6
        orr     lr, r10, lr, lsl #8
        stmia   r7!, {r0, lr}
        rsb     r11, r5, r11, lsl #1            @ codes of the next length
        add     r10, r10, #1
        cmp     r10, #16
        blo     8b
        mvn     r0, #0                          @ closing record, no bits
        mov     r10, #(SYMBOLS << 8)
        stmia   r7, {r0, r10}
        ldr     r7, [r6, #SAVED_END]
        sub     r7, r7, r9                      @ the number of symbols
        mov     r10, #0                         @ symbol
9:      ldrb    r0, [r9, r10]
        cmp     r0, #0
        ldrne   r5, [r12, r0, lsl #2]
        strhne  r10, [r5], #2
        strne   r5, [r12, r0, lsl #2]
        add     r10, r10, #1
        cmp     r10, r7
        blo     9b
        ldr     pc, [r6, #SAVED_LR]

run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
