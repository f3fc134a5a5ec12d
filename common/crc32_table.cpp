#include "crc32_table.h"

namespace common {

namespace {

// Slicing by eight: table k holds the register's change for a byte that
// still has k more bytes to pass, so eight bytes take eight lookups and no
// shifts in between.
constexpr std::array<std::array<uint32_t, 256>, 8> buildSlices() {
    std::array<std::array<uint32_t, 256>, 8> slices{};
    slices[0] = crc32Table;
    for (int k = 1; k < 8; ++k) {
        for (int n = 0; n < 256; ++n) {
            const uint32_t previous = slices[k - 1][n];
            slices[k][n] = (previous >> 8) ^ crc32Table[previous & 0xFFu];
        }
    }
    return slices;
}

constexpr std::array<std::array<uint32_t, 256>, 8> slices = buildSlices();

}  // namespace

// Every fuzz target that reads a firmware image runs a megabyte through this
// loop for each input; its comparisons tell a fuzzer nothing and its reads
// stay inside [bytes, bytes + count), so it is left out of the fuzzer's
// coverage and address instrumentation, which would make it most of every
// run's time.
#if defined(__clang__)
__attribute__((no_sanitize("coverage", "address")))
#endif
uint32_t
crc32Advance(uint32_t reg, const uint8_t* bytes, size_t count) {
    // Plain pointers into the tables: the loop calls nothing.
    const uint32_t* t[8];
    for (int k = 0; k < 8; ++k) t[k] = slices[static_cast<size_t>(k)].data();
    const uint8_t* end = bytes + count;
    while (end - bytes >= 8) {
        const uint32_t low = reg ^ (static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                    static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
        reg = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
              t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
        bytes += 8;
    }
    while (bytes != end) reg = (reg >> 8) ^ t[0][(reg ^ *bytes++) & 0xFFu];
    return reg;
}

}  // namespace common
