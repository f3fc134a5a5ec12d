// The block transforms of FXE3 (docs/fxe3.md, "Block transforms"): the
// program is cut into blocks (of 64 KB unless the stream states a smaller
// size; the encoder cuts 8 KB blocks, so that a block's transform follows
// where a picture, a table or a piece of code begins and ends), and each block may be coded as the
// difference of each byte to the byte 1, 2 or 4 places before it, which
// turns smooth tables, pictures and sound into small, repetitive values
// that the LZ coder and its literal model handle far better; or with the
// bytes of each 32-bit word (each halfword) in reverse order, so that the
// literal coder sees an instruction's opcode byte before its operands. The
// encoder chooses each block's transform by trial coding. The transforms
// work on the program after the branch filter.
#pragma once

#include <cstdint>
#include <vector>

namespace fxe3 {

// Blocks of 2 to the power blockBits bytes: 16 (64 KB) when the stream
// states no size, 13 (8 KB) at the least; the encoder uses 13.
constexpr uint32_t defaultBlockBits = 16;
constexpr uint32_t minBlockBits = 13;
constexpr uint32_t encoderBlockBits = 13;
// Programs longer than 8 MB (more than the handheld holds) get no block
// transforms: a decoder rejects a table for them.
constexpr uint32_t maxTransformedLength = 8u << 20;
inline bool transformsAllowed(uint32_t length) { return length <= maxTransformedLength; }
// 0 none, 1 to 3: delta of 1 << (code - 1) bytes, 4: words reversed, 5:
// halfwords reversed; 6 and 7 for RGB555 pictures: each 5-bit channel of
// each 16-bit pixel less that of the pixel a row above (6), or less the
// average of the pixel to its left and the one above (7), modulo 32.
constexpr uint8_t transformCount = 8;
constexpr uint8_t wordsReversed = 4;
constexpr uint8_t halfwordsReversed = 5;
constexpr uint8_t pictureUp = 6;
constexpr uint8_t pictureAverage = 7;

// Whether a code predicts pixels (and so needs the row width).
inline bool isPictureCode(uint8_t code) { return code == pictureUp || code == pictureAverage; }

// The row width, in pixels, of the 16-bit pictures that the encoder tries
// codes 6 and 7 with: the handheld's screen is 320 pixels wide.
constexpr uint32_t pictureWidth = 320;

// How many blocks (table entries) a program of `length` bytes has.
inline uint32_t transformBlocks(uint32_t length, uint32_t blockBits = defaultBlockBits) {
    return static_cast<uint32_t>((uint64_t{length} + (uint64_t{1} << blockBits) - 1) >> blockBits);
}

// The distance of a delta transform code (1 to 3).
inline uint32_t deltaDistance(uint8_t code) { return 1u << (code - 1); }

// Replaces each byte of the blocks with a delta code by its difference to
// the byte `distance` places before it (0 before the program's start),
// reverses the bytes of each whole word (halfword) of the blocks with those
// codes, and replaces each whole 16-bit pixel of the picture blocks by its
// channels' differences to their prediction (rows of pictureWidth pixels),
// in place. `table` has
// transformBlocks(length, blockBits) entries.
void applyTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table,
                     uint32_t blockBits = defaultBlockBits);

// Adds the bytes back, first block first: undoes applyTransforms.
void undoTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table,
                    uint32_t blockBits = defaultBlockBits);

// The deltas the encoder uses for `data` (after the filter): a code per
// block, chosen by the cost of a quick parse of the block with each delta,
// tried only when the block's byte statistics favour differences. All
// zeros for programs of code.
std::vector<uint8_t> chooseDeltas(const uint8_t* data, uint32_t length, uint32_t blockBits = defaultBlockBits);

// The table with the word order `code` (wordsReversed or
// halfwordsReversed) given to the blocks of `data` (after the filter) that
// have no delta: for halfwords to all of them, for words to those that look
// like ARM code (most words with the condition "always"), since data and
// text in that order code larger. The encoder then tries the order against
// none on the whole program: its gain on code comes from all the code
// alike, and a block of code in the other order breaks the matches and the
// literal statistics of those around it, so a trial per block cannot tell.
std::vector<uint8_t> withWordOrder(std::vector<uint8_t> table, uint8_t code, const uint8_t* data, uint32_t length,
                                   uint32_t blockBits = defaultBlockBits);

// Whether some 64 KB block of `data` looks like ARM code as withWordOrder
// judges it.
bool hasArmCode(const uint8_t* data, uint32_t length);

}  // namespace fxe3
