// The reversible branch filters of FXE3 (docs/fxe3.md, "Branch filters"):
// ARM `BL` and Thumb `BL` pair targets made absolute before coding (apply)
// and relative again after decoding (undo). Offsets count from data[0].
#pragma once

#include <cstdint>

namespace fxe3 {

// ARM (filter 1): at each multiple of 4 whose byte 3 is 0xEB, the 24-bit
// field gains (apply) or loses (undo) offset / 4.
void applyArmFilter(uint8_t* data, uint32_t length);
void undoArmFilter(uint8_t* data, uint32_t length);

// Thumb (filter 2): at each halfword pair F000-F7FF, F800-FFFF (scanned in
// steps of 2, skipping 4 after a pair), the 22-bit field gains or loses
// offset / 2.
void applyThumbFilter(uint8_t* data, uint32_t length);
void undoThumbFilter(uint8_t* data, uint32_t length);

// How many places each filter would change: a cheap hint of whether a
// filter can help.
uint32_t countArmBranches(const uint8_t* data, uint32_t length);
uint32_t countThumbBranches(const uint8_t* data, uint32_t length);

}  // namespace fxe3
