// Byte-string helpers of the FXE3 engine.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace fxe3 {

// The length of the common prefix of a and b, counted from `start` and at
// most `limit`; reads only a[start..limit) and b[start..limit).
inline uint32_t commonLength(const uint8_t* a, const uint8_t* b, uint32_t start, uint32_t limit) {
    uint32_t len = start;
    if constexpr (std::endian::native == std::endian::little) {
        while (len + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y) return len + static_cast<uint32_t>(std::countr_zero(x ^ y) >> 3);
            len += 8;
        }
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

}  // namespace fxe3
