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
        .include "fxe2_core.inc"

        .equ    STUB_LENGTH, 744

        .global _start
        STUB_HEADER STUB_LENGTH
        STUB_START_UP next_word, 0
        sub     sp, sp, #TABLE_AREA
        add     lengths_end, sp, #LENGTHS_END

        FXE2_CHUNKS

fxe2_end:
run_program:
        STUB_RUN_PROGRAM
        STUB_END STUB_LENGTH
