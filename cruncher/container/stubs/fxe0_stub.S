@ FXE0 decruncher stub (ARMv4T, ARM state), linked at 0x0C000000.
@
@ Chunk body: control bytes, read from bit 7 down, interleaved with data
@ bytes. Every item begins with a data byte and a flag bit (1 literal,
@ 0 match); a match goes on with its distance class, extra distance bits and
@ its length code. A new control byte stands in the stream right where the
@ previous one became full.
@
@ The hot paths keep no bit counter: their code is laid out once for every
@ number u of control bits still unread (0 to 8), so each bit is a single
@ test of a known bit of the raw control byte in r3, and a new control byte
@ is loaded exactly where u is 0 and another bit is wanted. Loading it only
@ when the next bit is asked for keeps the stream order: an item's flag is
@ tested before its data byte is read, and the length bytes of a long match
@ load a pending control byte first. The class bits of a match are laid out
@ too; the extra distance bits of classes 1 to 5, and lengths from 8 on, are
@ read in shared code that keeps u in r11 and jumps back into the laid-out
@ code.
@
@ The end of a compressed chunk: the two bytes behind it read as zero while
@ it is decoded. A control byte loaded at an item start, or for the length
@ bytes of a long match, that was the chunk's last byte ends it; unused
@ (zero) bits behind the last item read as a match of distance class 5,
@ which checks that its data byte lay behind the chunk.

        .syntax unified
        .arm
        .text
        .include "stub_frame.inc"

        .equ    STUB_LENGTH, 2424

@ registers while decoding
@ r0 scratch, r1 input, r2 output, r3 control byte, r4 end of the chunk,
@ r5 data byte, r6 match distance, r7 match length, r9/r10 the two bytes
@ behind the chunk, r8 the address of item_0, r11 the unread control bits
@ in the shared code, r12 scratch, lr return address of the copies

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP r1
        adr     r8, item_0

next_chunk:
        ldrb    r0, [r1], #1
        ldrb    r5, [r1], #1
        and     r4, r0, r5
        cmp     r4, #0xFF                       @ end marker 0xFFFF
        beq     run_program
        orr     r0, r0, r5, lsl #8
        bic     r4, r0, #0x8000
        add     r4, r1, r4                      @ end of the chunk
        tst     r0, #0x8000
        beq     stored
        ldrb    r9, [r4]
        ldrb    r10, [r4, #1]
        mov     r0, #0
        strb    r0, [r4]
        strb    r0, [r4, #1]
        b       item_0
stored:
        ldrb    r0, [r1], #1
        strb    r0, [r2], #1
        cmp     r1, r4
        blo     stored
        b       next_chunk

chunk_done:
        mov     r1, r4
        strb    r9, [r4]
        strb    r10, [r4, #1]
        b       next_chunk

        .altmacro

@ ---------------------------------------------------------------------------
@ Helpers. U is the assembly-time count of unread control bits.

.macro LABEL name, n
\name\()_\n\():
.endm

.macro GOTO cond, name, n
        b\cond  \name\()_\n
.endm

@ Loads the next control byte if the current one is used up.
.macro NEED_BIT
    .if U == 0
        ldrb    r3, [r1], #1
        .set    U, 8
    .endif
.endm

@ Tests the next control bit (Z clear when it is 1) and consumes it.
.macro TEST_BIT
        NEED_BIT
        tst     r3, #(1 << (U - 1))
        .set    U, U - 1
.endm

@ Reads the next \bits control bits, most significant first, into r0.
.macro READ_BITS bits
        NEED_BIT
    .if U >= \bits
      .if U == \bits
        and     r0, r3, #((1 << \bits) - 1)
      .else
        mov     r0, r3, lsr #(U - \bits)
        and     r0, r0, #((1 << \bits) - 1)
      .endif
        .set    U, U - \bits
    .else
        and     r0, r3, #((1 << U) - 1)
        ldrb    r3, [r1], #1
        mov     r0, r0, lsl #(\bits - U)
        orr     r0, r0, r3, lsr #(8 - (\bits - U))
        .set    U, 8 - (\bits - U)
    .endif
.endm

@ Copies a match of 2 or 3 bytes (3 when Z is clear) and goes on.
.macro COPY_2_OR_3
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        ldrbne  r0, [r2, -r6]
        strbne  r0, [r2], #1
.endm

@ ---------------------------------------------------------------------------
@ Items: one slot per number of unread bits, from 8 down to 1, each falling
@ into the next; slot 0 loads a control byte.

.macro ITEM_SLOT u
        LABEL   item, %(u)
        tst     r3, #(1 << (u - 1))
        ldrb    r5, [r1], #1
        GOTO    eq, match, %(u - 1)
        strb    r5, [r2], #1
.endm

        .irp    u, 8, 7, 6, 5, 4, 3, 2, 1
        ITEM_SLOT \u
        .endr
item_0:
        ldrb    r3, [r1], #1
        cmp     r1, r4                          @ the chunk's last byte: done
        blo     item_8
        b       chunk_done
    .if item_0 - item_8 != 8 * 16               @ the shared code jumps by u
        .error "item slots must be 16 bytes each"
    .endif

@ ---------------------------------------------------------------------------
@ A match whose flag left u bits: the distance class, k zero bits and a 1
@ (five zero bits for class 5), then k extra bits. Classes 1 to 5 go on in
@ shared code with the bit count in r11.

.macro MATCH_CHAIN u
        LABEL   match, %(u)
        .set    U, u
        TEST_BIT
        GOTO    ne, class0, %(U)
        TEST_BIT
        movne   r11, #U
        bne     class1_shared
        TEST_BIT
        movne   r11, #U
        bne     class2_shared
        TEST_BIT
        movne   r11, #U
        bne     class3_shared
        TEST_BIT
        mov     r11, #U
        bne     class4_shared
        b       class5_shared
.endm

@ distance = ((0x100 | data byte) << k) + extra bits - 255
.macro DISTANCE k
        orr     r6, r5, #0x100
        add     r6, r0, r6, lsl #\k
        sub     r6, r6, #255
.endm

        .irp    u, 0, 1, 2, 3, 4, 5, 6, 7
        MATCH_CHAIN \u
        .endr

@ ---------------------------------------------------------------------------
@ The length code with u bits left: 1x is 2 or 3, 01xx 4 to 7, 001xxx 8 to
@ 15, 0001xxxx 16 to 31, 0000 32 on with length bytes in the data stream.
@ Codes from 001 on go on in shared code.

.macro LENGTH_CODE u
        LABEL   class0, %(u)
        add     r6, r5, #1                      @ class 0: distance 1 to 256
        LABEL   length, %(u)
        .set    U, u
        TEST_BIT
        GOTO    eq, longer, %(U)
        TEST_BIT
        COPY_2_OR_3
        GOTO    al, item, %(U)
.endm

.macro LONGER_CODE u
        LABEL   longer, %(u)
        .set    U, u
        TEST_BIT
        mov     r11, #U
        beq     longer_shared
        READ_BITS 2                             @ 4 to 7: the copy runs
        rsb     r0, r0, #(15 - 4)               @ 15 - skip byte moves
        bl      copy_skip
        GOTO    al, item, %(U)
.endm

        .irp    u, 0, 1, 2, 3, 4, 5, 6, 7
        LENGTH_CODE \u
        LONGER_CODE \u
        .endr

        .noaltmacro

@ ---------------------------------------------------------------------------
@ Shared code for the rarer codes: r11 holds the number of unread control
@ bits, 0 to 8, and a new control byte is loaded when it is 0.

@ Tests the next bit (Z clear when it is 1) and consumes it.
.macro SHARED_TEST_BIT
        subs    r11, r11, #1
        ldrbmi  r3, [r1], #1
        movmi   r11, #7
        mov     r0, r3, lsr r11
        tst     r0, #1
.endm

@ Reads the next \bits bits into r0.
.macro SHARED_READ_BITS bits
        subs    r11, r11, #\bits
        bmi     1f
        mov     r0, r3, lsr r11
        b       2f
1:      rsb     r12, r11, #0                    @ bits wanted from the next byte
        mov     r0, r3, lsl r12
        ldrb    r3, [r1], #1
        add     r11, r11, #8
        orr     r0, r0, r3, lsr r11
2:      and     r0, r0, #((1 << \bits) - 1)
.endm

class5_shared:
        cmp     r1, r4                          @ zero bits behind the last item
        bhi     chunk_done
        SHARED_READ_BITS 5
        DISTANCE 5
        b       length_shared
class4_shared:
        SHARED_READ_BITS 4
        DISTANCE 4
        b       length_shared
class3_shared:
        SHARED_READ_BITS 3
        DISTANCE 3
        b       length_shared
class2_shared:
        SHARED_READ_BITS 2
        DISTANCE 2
        b       length_shared
class1_shared:                                  @ one extra bit, no branch
        subs    r11, r11, #1
        ldrbmi  r3, [r1], #1
        movmi   r11, #7
        mov     r0, r3, lsr r11
        and     r0, r0, #1
        DISTANCE 1
length_shared:
        ldr     pc, [pc, r11, lsl #2]
        nop
        .word   length_0, length_1, length_2, length_3
        .word   length_4, length_5, length_6, length_7

longer_shared:  @ after 00: 1xxx is 8 to 15, 01xxxx 16 to 31, 00 long
        SHARED_TEST_BIT
        beq     length_from_16
        SHARED_READ_BITS 3
        rsb     r0, r0, #(15 - 8)
        bl      copy_skip
        b       item_shared
length_from_16:
        SHARED_TEST_BIT
        beq     length_from_32
        SHARED_READ_BITS 4
        add     r7, r0, #16
        bl      copy_any
        b       item_shared
length_from_32:
        cmp     r11, #0                         @ the length bytes follow a
        ldrbeq  r3, [r1], #1                    @ control byte placed before them
        moveq   r11, #8
        mov     r7, #32
1:      ldrb    r0, [r1], #1
        add     r7, r7, r0
        cmp     r0, #0xFF
        beq     1b
        bl      copy_any
        cmp     r11, #8                         @ that byte may be the chunk's last
        bne     item_shared
        cmp     r1, r4
        bhs     chunk_done
item_shared:
        sub     pc, r8, r11, lsl #4             @ item_u lies 16 u bytes below item_0

@ ---------------------------------------------------------------------------
@ Match copies from r6 bytes back, byte by byte in the stream's order (a
@ copy may overlap its own output); long copies over a distance of whole
@ words move aligned words, which gives the same bytes. copy_any takes the
@ length in r7; copy_skip copies 15 - r0 bytes.

copy_any:
        cmp     r7, #15
        rsbls   r0, r7, #15
        bls     copy_skip
        tst     r6, #3                          @ a distance of whole words:
        bne     1f                              @ align the output, then move
2:      tst     r2, #3                          @ words, eight bytes a round
        ldrbne  r0, [r2, -r6]
        strbne  r0, [r2], #1
        subne   r7, r7, #1
        bne     2b
        sub     r7, r7, #8
3:      ldr     r0, [r2, -r6]
        str     r0, [r2], #4
        ldr     r0, [r2, -r6]
        str     r0, [r2], #4
        subs    r7, r7, #8
        bhs     3b
        add     r7, r7, #8
        rsb     r0, r7, #15
        b       copy_skip
1:      .rept   8
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        .endr
        sub     r7, r7, #8
        cmp     r7, #15
        bhi     1b
        rsb     r0, r7, #15
copy_skip:
        add     pc, pc, r0, lsl #3
        nop
        .rept   15
        ldrb    r0, [r2, -r6]
        strb    r0, [r2], #1
        .endr
        mov     pc, lr

run_program:
        sub     sp, sp, #256
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
