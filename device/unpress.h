/* unpress.h: unpacking pressling's crunched data on the handheld.
 *
 * libunpress.a holds the decoders of the handheld's decruncher stubs as
 * functions that a program calls on its own data: pictures, tile maps,
 * sounds and levels crunched on the PC with `pressling -d -A n in out`
 * ("FXP0", "FXP2" or "FXP3" crunched data), embedded in the program or
 * loaded from the memory card, and unpacked when needed. Each decoder runs
 * the same decoding loop as its stub, built for any address and with every
 * write checked: whatever the input, nothing is written outside the output
 * buffer and the working memory. The input is only read; a damaged stream
 * may make unpress() read past the crunched data (as far as a few times
 * the unpacked length), before the output buffer and (FXE2) up to 1 KB
 * past the working memory.
 *
 * unpress_bounded() takes the crunched data's size as well, for data that
 * may be damaged or cut short (loaded from the memory card, received): it
 * never reads a byte outside [crunched, crunched + crunchedSize), nor
 * outside the output buffer and the working memory, and returns
 * UNPRESS_ERROR_MALFORMED where it would. Undamaged data unpacks to the
 * same bytes as with unpress(), for a few more instructions per byte. The
 * size may include the padding that pressling writes behind the stream.
 *
 * The functions are ARM code for ARMv4T that returns with bx, so ARM and
 * Thumb code may call them; they follow the ARM procedure call standard,
 * keep r4 to r11 and the stack 8-byte aligned, use at most 56 bytes of
 * stack (64 bytes for unpress_fxe0_bounded) and keep no state between
 * calls. FXE2 and FXE3 point sp at their working memory while they decode
 * (exception handlers run on their own banked stacks).
 *
 * Each returns the number of bytes written (the unpacked length), or one
 * of the negative UNPRESS_ERROR_ codes. When the unpacked length exceeds
 * outCapacity, nothing at all is written. After UNPRESS_ERROR_MALFORMED
 * the output and working memory hold partial results.
 *
 * In-place unpacking: the crunched data (its length rounded up to a
 * multiple of 4, as pressling writes it) may lie at the very end of the
 * output buffer when the buffer is at least the unpacked length rounded up
 * to a multiple of 4, plus the format's margin UNPRESS_FXEn_MARGIN(length),
 * long (UNPRESS_IN_PLACE_CAPACITY). The decoder then never overwrites a
 * crunched byte before it has read it. The margins allow for the most
 * that a stretch of pressling's output can grow against the bytes it
 * codes: 1/8 (a literal costs 9 bits in FXE0, and no more in the others
 * for data that pressling writes), the chunk words and, for FXE2, one
 * chunk's code tables. Most data needs far less (a few bytes for the
 * sample programs and pictures); random bytes come closest.
 */
#ifndef UNPRESS_H
#define UNPRESS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNPRESS_ERROR_NOT_CRUNCHED (-1) /* no "FXP" magic */
#define UNPRESS_ERROR_FORMAT (-2)       /* another format, or an unknown one */
#define UNPRESS_ERROR_TOO_SMALL (-3)    /* the unpacked length exceeds outCapacity */
#define UNPRESS_ERROR_MALFORMED (-4)    /* the stream is damaged */
#define UNPRESS_ERROR_ALIGNMENT (-5)    /* crunched data or work not aligned */

/* Working memory, 4-byte aligned, that each decoder needs (work may be
 * NULL for FXE0). FXE2 keeps its decoding tables there, FXE3 its
 * probabilities (the most that lc + lp = 4 needs) and a copy of its block
 * transform table (a byte per block of 8 KB or more, for up to 8 MB),
 * which it reads after decoding, when in-place unpacking may have
 * overwritten the crunched data. FXE3 data of pressling 0.6.0 (the first
 * model) is refused as UNPRESS_ERROR_MALFORMED: crunch it again. */
#define UNPRESS_FXE0_WORK_BYTES 0
#define UNPRESS_FXE2_WORK_BYTES 3024
#define UNPRESS_FXE3_WORK_BYTES 46144
#define UNPRESS_WORK_BYTES UNPRESS_FXE3_WORK_BYTES /* enough for any format */

/* The in-place margins: bytes beyond the unpacked length rounded up to 4,
 * multiples of 4 themselves (at least 1/8 of the length, plus 1/2048 for
 * FXE0's chunk words, plus 16, 512 or 64). */
#define UNPRESS_FXE0_MARGIN(length) (20u + 4u * ((length) / 32u + (length) / 8192u))
#define UNPRESS_FXE2_MARGIN(length) (516u + 4u * ((length) / 32u))
#define UNPRESS_FXE3_MARGIN(length) (68u + 4u * ((length) / 32u))
#define UNPRESS_IN_PLACE_CAPACITY(length, margin) ((((length) + 3u) & ~3u) + (margin))

/* The unpacked length of crunched data, from its header. */
#define UNPRESS_LENGTH(crunched)                                                                          \
    ((size_t)((const unsigned char*)(crunched))[4] | (size_t)((const unsigned char*)(crunched))[5] << 8 | \
     (size_t)((const unsigned char*)(crunched))[6] << 16 | (size_t)((const unsigned char*)(crunched))[7] << 24)

/* Crunched data of any of the three formats, chosen by its magic. FXE2
 * data must be 2-byte aligned (UNPRESS_ERROR_ALIGNMENT otherwise): put
 * `.balign 2` before its `.incbin`, or load it to an even address. FXE0
 * and FXE3 data need no alignment. */
int unpress(const void* crunched, void* out, size_t outCapacity, void* work);

int unpress_fxe0(const void* crunched, void* out, size_t outCapacity, void* work);
int unpress_fxe2(const void* crunched, void* out, size_t outCapacity, void* work);
int unpress_fxe3(const void* crunched, void* out, size_t outCapacity, void* work);

/* As unpress(), reading nothing outside the crunchedSize bytes at crunched
 * (see above); work comes last. Data shorter than its 8-byte header is
 * UNPRESS_ERROR_MALFORMED. */
int unpress_bounded(const void* crunched, size_t crunchedSize, void* out, size_t outCapacity, void* work);

int unpress_fxe0_bounded(const void* crunched, size_t crunchedSize, void* out, size_t outCapacity, void* work);
int unpress_fxe2_bounded(const void* crunched, size_t crunchedSize, void* out, size_t outCapacity, void* work);
int unpress_fxe3_bounded(const void* crunched, size_t crunchedSize, void* out, size_t outCapacity, void* work);

#ifdef __cplusplus
}
#endif

#endif
