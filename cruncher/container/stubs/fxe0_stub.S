@ FXE0 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ Chunk body: control bytes, read from bit 7 down, interleaved with data
@ bytes. Every item begins with a data byte and a flag bit (1 literal,
@ 0 match); a match goes on with its distance class, extra distance bits and
@ its length code. A new control byte stands in the stream right where the
@ previous one became full.
@
@ The control bits live in r3 above a marker bit. The decoder reads an
@ item's flag before its data byte and loads the next control byte only when
@ the next bit is wanted: that keeps the stream order and lets an exhausted
@ control byte (r3 == 0x80000000) show as a zero result of the shift.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 784

@ registers while decoding
@ r0 scratch, r1 input, r2 output, r3 control bits, r4 end of the chunk,
@ r5 data byte, r6 match distance, r7 match length

@ Next control bit into C; reload when the marker was shifted out.
.macro GETBIT
        adds    r3, r3, r3
        bleq    reload
.endm

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP

next_chunk:
        ldrb    r0, [r1], #1
        ldrb    r5, [r1], #1
        and     r4, r0, r5
        cmp     r4, #0xFF                       @ end marker 0xFFFF
        beq     run_program
        orr     r0, r0, r5, lsl #8
        bic     r4, r0, #0x8000
        add     r4, r1, r4                      @ end of the chunk
        mov     r3, #0x80000000                 @ no control byte loaded yet
        tst     r0, #0x8000
        beq     stored
        @ The two bytes behind the chunk read as zero while it is decoded:
        @ zero padding behind its last item then goes on as zero bits into
        @ distance class 5, which checks for the chunk end.
        ldrb    r9, [r4]
        ldrb    r10, [r4, #1]
        mov     r0, #0
        strb    r0, [r4]
        strb    r0, [r4, #1]
        b       item
stored:
        ldrb    r0, [r1], #1
        strb    r0, [r2], #1
        cmp     r1, r4
        blo     stored
        b       next_chunk

item:
        adds    r3, r3, r3                      @ flag
        bleq    reload_at_item
        ldrb    r5, [r1], #1
        strbcs  r5, [r2], #1
        bcs     item
        @ a match: distance class 0 is a single 1 bit
        GETBIT
        addcs   r6, r5, #1
        bcs     match_length
        @ classes 1 to 5: up to four more zero bits, a 1 ending classes 1 to 4,
        @ then as many extra bits as the class number
        orr     r5, r5, #0x100
        GETBIT
        bcs     class1
        GETBIT
        bcs     class2
        GETBIT
        bcs     class3
        GETBIT
        bcs     class4
        cmp     r1, r4                          @ zero bits behind the last item
        bhi     chunk_done
        GETBIT
        adc     r5, r5, r5
class4: GETBIT
        adc     r5, r5, r5
class3: GETBIT
        adc     r5, r5, r5
class2: GETBIT
        adc     r5, r5, r5
class1: GETBIT
        adc     r5, r5, r5
        sub     r6, r5, #255                    @ (0x100 + r) << k adds 256 * 2^k
match_length:
        GETBIT
        bcc     long_length
        GETBIT                                  @ length 2 or 3
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrbcs  r0, [r2, -r6]
        strbcs  r0, [r2], #1
        b       item

long_length:    @ 01xx, 001xxx, 0001xxxx, or 0000 and length bytes
        mov     r7, #1
        GETBIT
        bcs     length2
        GETBIT
        bcs     length3
        GETBIT
        bcs     length4
        teq     r3, #0x80000000                 @ the length bytes follow a
        ldrbeq  r3, [r1], #1                    @ control byte placed before them
        moveq   r3, r3, lsl #24
        orreq   r3, r3, #0x00800000
        mov     r7, #32
1:      ldrb    r0, [r1], #1
        add     r7, r7, r0
        cmp     r0, #0xFF
        beq     1b
        cmp     r1, r4                          @ chunk used up: end it at the next item
        moveq   r3, #0x80000000
        b       copy
length4:
        GETBIT
        adc     r7, r7, r7
length3:
        GETBIT
        adc     r7, r7, r7
length2:
        GETBIT
        adc     r7, r7, r7
        GETBIT
        adc     r7, r7, r7
copy:   @ r7 >= 4 bytes from r6 back, four per round
        rsb     r0, r7, #0
        and     r0, r0, #3
        add     r7, r7, r0
        add     pc, pc, r0, lsl #3
        nop
1:      ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        subs    r7, r7, #4
        bgt     1b
        b       item

reload_at_item: @ a control byte in the last place of the chunk ends it
        ldrb    r3, [r1], #1
        cmp     r1, r4
        bhs     chunk_done
        movs    r3, r3, lsl #25                 @ C = bit 7
        orr     r3, r3, #0x01000000             @ marker
        mov     pc, lr
reload:
        ldrb    r3, [r1], #1
        movs    r3, r3, lsl #25
        orr     r3, r3, #0x01000000
        mov     pc, lr

chunk_done:
        mov     r1, r4
        strb    r9, [r4]
        strb    r10, [r4, #1]
        b       next_chunk

run_program:
        sub     sp, sp, #256
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
