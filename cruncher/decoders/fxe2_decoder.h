// Format: docs/fxe2.md
// A host-side decoder of FXE2 crunched data, written from the decoding rules
// the handheld's decruncher follows: size words, a 32-bit window bit reader
// and group-record decode tables.
#pragma once

#include <cstdint>
#include <vector>

// Takes the whole crunched data ("FXP2", the 4-byte length, the chunks, the
// 0xFFFF end marker and the zero padding to a multiple of 4) and returns the
// unpacked bytes. Throws std::runtime_error naming the fault when the data is
// malformed: it never reads outside `crunched` and always ends.
std::vector<uint8_t> decodeFxe2(const std::vector<uint8_t>& crunched);
