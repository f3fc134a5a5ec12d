// The three checksums of the image in biosmem and the lines that name the
// known firmware, bios and menu versions they match.
#pragma once

#include <cstdint>

namespace romsplice {

extern uint32_t checksum;      // the whole image buffer
extern uint32_t bioschecksum;  // the bios part
extern uint32_t menuchecksum;  // from the menu length word to the end of the buffer

// Computes the three checksums over their fixed ranges; prints them when verbose.
int32_t makechksum();

// Each prints one line per matching table row, or the part's "unknown" line.
int32_t fwidentify();
int32_t biosidentify();
int32_t menuidentify();

}  // namespace romsplice
