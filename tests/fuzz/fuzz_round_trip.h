// What the round-trip fuzz targets share: crunch the fuzzer's bytes, decode
// them strictly, and demand the same bytes back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

inline void requireSame(const std::vector<uint8_t>& unpacked, const uint8_t* data, size_t size) {
    if (unpacked != std::vector<uint8_t>(data, data + size)) std::abort();
}
