// Format: docs/fxe0.md
// A host-side decoder of FXE0 crunched data, written from the format's
// decoding rules, for round-trip tests.
#pragma once

#include <cstdint>
#include <vector>

// Takes the whole crunched data ("FXP0", length word, chunks, 0xFFFF end
// marker, padding) and returns the unpacked bytes. Throws std::runtime_error
// on a malformed stream; never reads outside `crunched`.
std::vector<uint8_t> decodeFxe0(const std::vector<uint8_t>& crunched);
