@ FXE2 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ Every chunk carries two canonical Huffman codes: a length code (16 values,
@ lengths up to 7) with which the 377 main-code lengths are sent, then the
@ main code (literals, the end symbol, 120 match classes, lengths up to 15).
@ Bits come in little-endian 16-bit words, most significant bit first.
@
@ Bit reader: `window` holds the window W, left-aligned; `spare` = (-s) << 24
@ where s is the spare count. Taking k bits shifts W and adds k << 24 to
@ `spare`; when it turns non-negative the next word goes in below the unread
@ bits. Words at or behind the next chunk word are never read (zero bits go
@ in instead): the window looks up to two words ahead, and behind the last
@ chunk lie only the end marker and the top of memory.
@
@ Symbols are kept as symbol - 256: literals are negative, the end symbol is
@ 0 and a match class is 1 + 8 d + n, so one signed shift tells them apart.
@
@ Both codes of a chunk are built by the same code from their lengths: a
@ counting pass and a placing pass (one routine, run twice: the first time
@ every length's list starts at the same place, so the pointers only count)
@ give the used symbols in canonical order (halfwords), and one group record
@ per code length 1 to 15: where the length's code 0 would stand in the
@ symbol list, and the first window above the length's codes, halved so that
@ it fits in 32 bits (lengths without codes repeat the one before). Unused
@ symbols stay in the scratch space of the counting pass; a last record
@ stops every search, also for windows in a code's free space. The
@ search takes the first record above the window. The length code is decoded
@ by that search; the main code has a 512-word table in front of it, indexed
@ by the next 9 bits: (symbol - 256) << 8 | code length for the codes of up
@ to 9 bits, 0 for the longer ones, which go to the search. The table is
@ filled by the same search, entry by entry, the records walked only once.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 744

@ Offsets in the table area. The code lengths (of either code) are only
@ needed until the code's symbol list is made; they end at lengths_end. The counting
@ pass writes its halfwords from offset 0 up, and the placing pass the unused
@ symbols from twice their count up, both below 1508.
        .equ    MAIN_TABLE, 0           @ 512 words
        .equ    LENGTHS_END, 2048       @ up to 377 bytes below
        .equ    SYMBOLS, 2048           @ 377 halfwords
        .equ    GROUPS, 2816            @ 16 records of 2 words: base, limit
        .equ    COUNTS, 2944            @ 16 words: per code length, the
                                        @ end of its symbols in the list
        .equ    TABLE_AREA, 0xBC0

@ Registers with one role throughout; sp is the table area, and r0, r5-r7 and
@ r10-r12 are scratch (refill uses r11 and r12).
input           .req    r1              @ the next bit-stream word
output          .req    r2              @ where the next unpacked byte goes
window          .req    r3              @ the bit window W
spare           .req    r4              @ (-s) << 24, s = spare bits in W
next_word       .req    r8              @ the next chunk word
lengths_end     .req    r9              @ the end of the code lengths

@ Takes the number of bits in the low byte of \reg.
.macro TAKE_REG reg
        mov     window, window, lsl \reg
        adds    spare, spare, \reg, lsl #24
        blpl    refill
.endm

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP next_word, 0
        sub     sp, sp, #TABLE_AREA
        add     lengths_end, sp, #LENGTHS_END

next_chunk:                                     @ next_word: the chunk word
        mov     input, next_word
        ldrh    r0, [input], #2
        add     next_word, input, r0
        cmp     r0, #0xFF00                     @ end marker 0xFFFF; chunks
        bhi     run_program                     @ stay below 0xC000 bytes
        mov     window, #0
        mov     spare, #0x10000000              @ two words go in
        bl      refill
        bl      refill

        @ the 16 length-code lengths, 3 bits each (the carry is clear: the
        @ chunk word compared below 0xFF00, r7 counts up to 0)
        mvn     r6, #239                        @ r6 = symbols - 256
        mvn     r7, #15
1:      mov     r0, #3
        bl      getbits
        strb    r0, [lengths_end, r7]
        adds    r7, r7, #1
        bne     1b

build:  @ the symbol list and the group records of the code whose r6 + 256
        @ lengths end at lengths_end; r7 = 0
        add     r12, sp, #COUNTS
        mov     r10, #64
6:      subs    r10, r10, #4
        str     r7, [r12, r10]
        bne     6b
        bl      place                           @ counts: 2 x count as offset
        mov     r5, #SYMBOLS                    @ where the length's codes begin
        mov     r11, r5                         @ where code 0 of the length goes
        add     r7, sp, #GROUPS
        mov     r10, #1                         @ code length
8:      ldr     lr, [r12, r10, lsl #2]
        str     r5, [r12, r10, lsl #2]
        add     r5, r5, lr
        sub     lr, r5, r11                     @ 2 x (last code + 1)
        rsb     r0, r10, #30
        mov     lr, lr, lsl r0                  @ first window above, halved
        orr     r0, r10, r11, lsl #8
        stmia   r7!, {r0, lr}
        rsb     r11, r5, r11, lsl #1            @ codes of the next length
        add     r10, r10, #1
        cmp     r10, #16
        blo     8b
        mov     r0, #0                          @ the last record stops every
        mvn     lr, #0                          @ search, with no bits and a
        stmia   r7, {r0, lr}                    @ symbol read in the area
        bl      place
        cmp     r6, #0
        bge     main_table

        @ the 377 main-code lengths, and their code
        mov     r6, #121
        mvn     r7, #376
2:      add     r10, sp, #GROUPS
        bl      search
        TAKE_REG r5
        mov     r0, r5, asr #8
        strb    r0, [lengths_end, r7]
        adds    r7, r7, #1
        bne     2b
        b       build

main_table:  @ each entry i: the search with the window i << 23
        mov     r7, window
        mov     window, #0
        add     r10, sp, #GROUPS
3:      bl      search
        sub     r10, r10, #8                    @ the next entry starts there
        cmp     r11, #23                        @ longer than 9 bits: search
        movlo   r5, #0
        str     r5, [sp, window, lsr #21]
        adds    window, window, #0x00800000
        bcc     3b
        mov     window, r7

        @ the chunk's tokens
decode:
        mov     r7, window, lsr #23
        ldr     r5, [sp, r7, lsl #2]
symbol:                                         @ r5 = (symbol - 256) << 8 | bits
        TAKE_REG r5
        movs    r7, r5, asr #8
        strbmi  r7, [output], #1                @ literal
        bmi     decode
        subs    r7, r7, #1
        bpl     match
        tst     r5, #0xFF                       @ end symbol: the next chunk
        bne     next_chunk
        add     r10, sp, #(GROUPS + 8 * 8)      @ a code longer than 9 bits
        adr     lr, symbol
        @ falls into the search

@ The symbol whose code begins the window, from the record at r10 on:
@ r5 = (symbol - 256) << 8 | length, r11 = 32 - length, r10 behind the
@ record found.
search:
        ldmia   r10!, {r0, r11}
        cmp     r11, window, lsr #1
        bls     search
        and     r5, r0, #0xFF                   @ the code length
        rsb     r11, r5, #32
        mov     r12, window, lsr r11            @ the code
        add     r0, r0, r12, lsl #9
        mov     r0, r0, asr #8
        ldrsh   r0, [sp, r0]
        orr     r5, r5, r0, lsl #8
        mov     pc, lr

match:  @ r7 = 8 d + n: length = 1 + 2^n + n bits, distance = 2^d + d bits;
        @ the carry is set (by subs) for both calls
        and     r0, r7, #7
        bl      getbits
        subs    r10, r0, #0                     @ length - 1
        mov     r0, r7, lsr #3
        bl      getbits
        tst     r10, #1                         @ two bytes a round, one
        beq     5f                              @ in the first for odd lengths
4:      ldrb    r12, [output, -r0]
        strb    r12, [output], #1
5:      ldrb    r12, [output, -r0]
        strb    r12, [output], #1
        subs    r10, r10, #2
        bge     4b
        b       decode

@ Takes r0 bits (0 to 15) and returns their value in r0, plus 2^r0 when the
@ carry is set: the window shifted right once with the carry coming in on top.
getbits:
        rsb     r11, r0, #31
        mov     r12, window, rrx
        mov     window, window, lsl r0
        adds    spare, spare, r0, lsl #24
        mov     r0, r12, lsr r11
        bpl     refill
        mov     pc, lr

refill:  @ never beyond the chunk: the last one may end right below the top
        cmp     input, next_word
        ldrhlo  r12, [input], #2
        movhs   r12, #0
        mov     r11, spare, lsr #24
        orr     window, window, r12, lsl r11
        sub     spare, spare, #0x10000000
        mov     pc, lr

@ One pass over the r6 + 256 code lengths that end at lengths_end: each symbol - 256
@ goes as a halfword to the offset that its length's count word holds, and
@ the word moves on two bytes. Uses r0, r5, r7, r10.
place:
        sub     r7, lengths_end, r6
        mvn     r10, #255
9:      ldrb    r0, [r7, r10]
        ldr     r5, [r12, r0, lsl #2]
        strh    r10, [sp, r5]
        add     r5, r5, #2
        str     r5, [r12, r0, lsl #2]
        add     r10, r10, #1
        cmp     r10, r6
        blt     9b
        mov     pc, lr

run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
