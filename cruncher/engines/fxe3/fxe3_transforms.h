// The block transforms of FXE3 (docs/fxe3.md, "Block transforms"): the
// program is cut into blocks of 64 KB, and each block may be coded as the
// difference of each byte to the byte 1, 2 or 4 places before it, which
// turns smooth tables, pictures and sound into small, repetitive values
// that the LZ coder and its literal model handle far better. The encoder
// chooses each block's transform by trial coding; blocks of code keep none.
// The transforms work on the program after the branch filter.
#pragma once

#include <cstdint>
#include <vector>

namespace fxe3 {

constexpr uint32_t transformBlockBits = 16;
constexpr uint32_t transformBlockSize = 1u << transformBlockBits;
constexpr uint8_t transformCount = 4;  // 0 none, 1 to 3: delta of 1 << (code - 1) bytes

// How many blocks (table entries) a program of `length` bytes has.
inline uint32_t transformBlocks(uint32_t length) { return (length + transformBlockSize - 1) >> transformBlockBits; }

// The distance of a delta transform code (1 to 3).
inline uint32_t deltaDistance(uint8_t code) { return 1u << (code - 1); }

// Replaces each byte of the blocks with a non-zero code by its difference
// to the byte `distance` places before it (0 before the program's start),
// in place. `table` has transformBlocks(length) entries.
void applyTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table);

// Adds the bytes back, first block first: undoes applyTransforms.
void undoTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table);

// The table the encoder uses for `data` (filtered): a code per block, chosen
// by the cost of a quick parse of the block with each transform that its
// byte statistics make worth a trial. All zeros for programs of code.
std::vector<uint8_t> chooseTransforms(const uint8_t* data, uint32_t length);

}  // namespace fxe3
