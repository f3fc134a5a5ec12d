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
@ Per chunk the stub builds, in 0x780 bytes of stack:
@   a 256-word table indexed by the next 8 bits, resolving every main code of
@   up to 8 bits in one step; an entry holds the code length in bits 0-7 and
@     literal: the byte in bits 8-15, bit 31 clear
@     match:   0x80000000 | d << 16 | n << 8 (distance and length classes)
@     end:     0xC0000000
@     longer:  0xE0000000 (length 0: nothing consumed, search the groups)
@   the used symbols in canonical order (halfwords), and for each code length
@   above 8 a group record: the largest window that still has this length
@   (limit), and where the length's codes start in the symbol list.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 1168

@ Offsets in the table area. While the tables are built the main table's
@ space also holds the main-code lengths, the length-code lengths, the
@ length decode table and the list positions.
        .equ    MAIN_TABLE, 0           @ 256 words
        .equ    MAIN_LENGTHS, 0         @ 377 bytes
        .equ    LENGTH_LENGTHS, 384     @ 16 bytes
        .equ    LENGTH_TABLE, 512       @ 128 bytes: value | length << 4
        .equ    POSITIONS, 704          @ 16 words
        .equ    SYMBOLS, 1024           @ 377 halfwords
        .equ    GROUPS, 1792            @ up to 8 records of 2 words
        .equ    COUNTS, 1856            @ 16 words
        .equ    TABLE_AREA, 0x780

@ registers: r1 input, r2 output, r3 window, r4 spare count, r6 table area,
@ r8 next chunk word; refill uses r0 and r7.

@ Takes a constant number of bits (the caller has read them from r3).
.macro TAKE bits
        mov     r3, r3, lsl #\bits
        adds    r4, r4, #(\bits << 24)
        blpl    refill
.endm

@ Takes the number of bits in the low byte of \reg.
.macro TAKE_REG reg
        mov     r3, r3, lsl \reg
        adds    r4, r4, \reg, lsl #24
        blpl    refill
.endm

@ Table entry of the main symbol in r0, code length not included, into r5.
.macro ENTRY_FOR
        sub     r5, r0, #1
        subs    r5, r5, #256
        andge   r10, r5, #7                     @ n
        movge   r5, r5, lsr #3                  @ d
        movge   r5, r5, lsl #16
        orrge   r5, r5, r10, lsl #8
        orrge   r5, r5, #0x80000000
        movlt   r5, r0, lsl #8
        cmp     r0, #256
        moveq   r5, #0xC0000000
.endm

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP
        sub     sp, sp, #TABLE_AREA
        mov     r6, sp

next_chunk:
        ldrh    r0, [r1], #2
        mov     r7, r0, lsl #16
        cmn     r7, #0x10000                    @ end marker 0xFFFF
        beq     run_program
        add     r8, r1, r0
        ldrh    r0, [r1], #2
        ldrh    r7, [r1], #2
        orr     r3, r7, r0, lsl #16
        mov     r4, #0xF0000000                 @ s = 16

        @ the 16 length-code lengths, 3 bits each
        add     r9, r6, #LENGTH_LENGTHS
        add     r10, r9, #16
1:      mov     r0, r3, lsr #29
        strb    r0, [r9], #1
        TAKE    3
        cmp     r9, r10
        blo     1b

        @ length decode table, indexed by the next 7 bits; canonical codes
        @ fill it from the start, shortest first, in symbol order
        add     r11, r6, #LENGTH_TABLE
        sub     r10, r10, #16
        mov     r9, #1                          @ code length
2:      mov     r12, #0                         @ value
3:      ldrb    r0, [r10, r12]
        cmp     r0, r9
        bne     5f
        orr     r0, r12, r9, lsl #4
        mov     r7, #128
        mov     r7, r7, lsr r9
4:      strb    r0, [r11], #1
        subs    r7, r7, #1
        bne     4b
5:      add     r12, r12, #1
        cmp     r12, #16
        blo     3b
        add     r9, r9, #1
        cmp     r9, #8
        blo     2b

        @ the 377 main-code lengths
        add     r9, r6, #MAIN_LENGTHS
        add     r10, r6, #LENGTH_TABLE
        add     r11, r9, #0x100
        add     r11, r11, #121                  @ end of the 377 lengths
6:      mov     r0, r3, lsr #25
        ldrb    r0, [r10, r0]
        and     r12, r0, #15
        strb    r12, [r9], #1
        mov     r0, r0, lsr #4
        TAKE_REG r0
        cmp     r9, r11
        blo     6b

        @ count the symbols of each length
        add     r10, r6, #COUNTS
        mov     r0, #0
        add     r12, r10, #64
7:      str     r0, [r12, #-4]!
        cmp     r12, r10
        bhi     7b
        add     r9, r6, #MAIN_LENGTHS
8:      ldrb    r0, [r9], #1
        ldr     r7, [r10, r0, lsl #2]
        add     r7, r7, #1
        str     r7, [r10, r0, lsl #2]
        cmp     r9, r11
        blo     8b

        @ where each length's symbols start in the canonical list
        add     r5, r6, #POSITIONS
        add     r12, r6, #SYMBOLS
        mov     r0, #1
9:      str     r12, [r5, r0, lsl #2]
        ldr     r7, [r10, r0, lsl #2]
        add     r12, r12, r7, lsl #1
        add     r0, r0, #1
        cmp     r0, #16
        blo     9b

        @ the used symbols by length, then symbol
        add     r9, r6, #MAIN_LENGTHS
        mov     r12, #0
10:     ldrb    r0, [r9], #1
        cmp     r0, #0
        ldrne   r7, [r5, r0, lsl #2]
        strhne  r12, [r7], #2
        strne   r7, [r5, r0, lsl #2]
        add     r12, r12, #1
        cmp     r9, r11
        blo     10b

        @ main table: codes of 1 to 8 bits fill it from the start
        mov     r9, r6                          @ next table entry
        add     r11, r6, #SYMBOLS               @ next listed symbol
        mov     lr, #1                          @ code length
11:     add     r10, r6, #COUNTS
        ldr     r7, [r10, lr, lsl #2]
        b       14f
12:     ldrh    r0, [r11], #2
        ENTRY_FOR
        orr     r5, r5, lr
        mov     r12, #256
        mov     r12, r12, lsr lr
13:     str     r5, [r9], #4
        subs    r12, r12, #1
        bne     13b
14:     subs    r7, r7, #1
        bge     12b
        add     lr, lr, #1
        cmp     lr, #8
        bls     11b

        @ the rest of the table sends longer codes to the group search
        sub     r12, r9, r6
        mov     r12, r12, lsr #1                @ first code of 9 bits
        add     r10, r6, #SYMBOLS
        mov     r5, #0xE0000000
15:     cmp     r9, r10
        strlo   r5, [r9], #4
        blo     15b

        @ a group record for each used length of 9 to 15 bits
        add     r5, r6, #GROUPS
16:     add     r10, r6, #COUNTS
        ldr     r7, [r10, lr, lsl #2]
        cmp     r7, #0
        beq     17f
        add     r0, r12, r7
        rsb     r10, lr, #32
        mov     r0, r0, lsl r10
        sub     r0, r0, #1                      @ limit
        sub     r10, r11, r6
        sub     r10, r10, r12, lsl #1           @ list offset of code 0 of this length
        mov     r10, r10, lsl #8
        orr     r10, r10, lr
        stmia   r5!, {r0, r10}
        add     r11, r11, r7, lsl #1
17:     add     r12, r12, r7
        mov     r12, r12, lsl #1
        add     lr, lr, #1
        cmp     lr, #16
        blo     16b
        mvn     r0, #0                          @ closing record for unused codes
        mov     r10, #(SYMBOLS << 8)
        orr     r10, r10, #15
        stmia   r5!, {r0, r10}

        @ the chunk's tokens
decode:
        mov     r7, r3, lsr #24
        ldr     r5, [r6, r7, lsl #2]
        TAKE_REG r5
dispatch:
        movs    r7, r5, asr #8
        bmi     special
        strb    r7, [r2], #1
        mov     r7, r3, lsr #24                 @ a second symbol, the same way
        ldr     r5, [r6, r7, lsl #2]
        TAKE_REG r5
        movs    r7, r5, asr #8
        bmi     special
        strb    r7, [r2], #1
        b       decode

special:
        tst     r5, #0x40000000
        bne     end_or_longer
        @ match: length = 1 + 2^n + n bits, distance = 2^d + d bits
        mov     r9, #1
        mov     r0, r5, lsr #8                  @ n in the low byte
        rsb     r7, r0, #32
        mov     r10, r3, lsr r7                 @ (0 when n = 0)
        orr     r10, r10, r9, lsl r0            @ length - 1
        TAKE_REG r0
        mov     r0, r5, lsr #16                 @ d
        rsb     r7, r0, #32
        mov     r11, r3, lsr r7
        orr     r11, r11, r9, lsl r0            @ distance
        TAKE_REG r0
        ldrb    r0, [r2, -r11]
        strb    r0, [r2], #1
        rsb     r0, r10, #0                     @ the other r10 bytes, four per round
        and     r0, r0, #3
        add     r10, r10, r0
        add     pc, pc, r0, lsl #3
        nop
18:     ldrb    r0, [r2, -r11]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r11]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r11]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r11]
        strb    r0, [r2], #1
        subs    r10, r10, #4
        bgt     18b
        b       decode

end_or_longer:
        tst     r5, #0x20000000
        moveq   r1, r8                          @ end symbol: the next chunk
        beq     next_chunk
        add     r9, r6, #GROUPS                 @ a code longer than 8 bits
19:     ldmia   r9!, {r0, r7}
        cmp     r0, r3
        blo     19b
        rsb     r0, r7, #32
        mov     r0, r3, lsr r0                  @ the code's value
        mov     r0, r0, lsl #1
        add     r0, r0, r7, asr #8
        ldrh    r0, [r6, r0]                    @ its symbol
        ENTRY_FOR
        TAKE_REG r7
        b       dispatch

refill:  @ never beyond the chunk: the last one may end right below the top
        cmp     r1, r8
        ldrhlo  r0, [r1], #2
        movhs   r0, #0
        mov     r7, r4, lsr #24
        orr     r3, r3, r0, lsl r7
        sub     r4, r4, #0x10000000
        mov     pc, lr

run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
