// The ARM and Thumb branch filters: their exact effect on hand-made words,
// what they leave alone, and that undo reverses apply on any bytes.
#include <gtest/gtest.h>

#include <vector>

#include "engines/fxe3/branch_filters.h"
#include "support/test_files.h"

using namespace fxe3;

namespace {

Bytes word(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(Fxe3ArmFilter, AddsTheWordIndexToBlTargets) {
    // BL at offset 8 (word 2) with field 0x000010; BL at 12 with 0xFFFFFF,
    // which wraps; BLNE (0x1B) and B (0xEA) are left alone.
    Bytes data = concat({word(0xE1A00000), word(0x1B000005), word(0xEB000010), word(0xEBFFFFFF), word(0xEA000007)});
    const Bytes original = data;
    applyArmFilter(data.data(), static_cast<uint32_t>(data.size()));
    const Bytes expected =
        concat({word(0xE1A00000), word(0x1B000005), word(0xEB000012), word(0xEB000002), word(0xEA000007)});
    EXPECT_EQ(data, expected);
    undoArmFilter(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, original);
}

TEST(Fxe3ArmFilter, OnlyWholeAlignedWords) {
    // 0xEB at an unaligned place, and a BL cut off by the end of the data.
    Bytes data = {0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0xEB, 0x00, 0x05, 0x00, 0xEB, 0x01, 0x02};
    const Bytes original = data;
    applyArmFilter(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, original);
    EXPECT_EQ(countArmBranches(data.data(), static_cast<uint32_t>(data.size())), 0u);
}

TEST(Fxe3ThumbFilter, AddsTheHalfwordIndexToBlPairs) {
    // A BL pair at offset 6 (halfword 3): high part F001, low part F802, so
    // v = (1 << 11) | 2 and v' = v + 3; the scan goes on after the pair.
    // At offset 10 a pair with v = 0x3FFFFF wraps to 0x000004.
    Bytes data = {0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x01, 0xF0, 0x02, 0xF8, 0xFF, 0xF7, 0xFF, 0xFF, 0x00, 0x46};
    const Bytes original = data;
    applyThumbFilter(data.data(), static_cast<uint32_t>(data.size()));
    const Bytes expected = {0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x01, 0xF0,
                            0x05, 0xF8, 0x00, 0xF0, 0x04, 0xF8, 0x00, 0x46};
    EXPECT_EQ(data, expected);
    EXPECT_EQ(countThumbBranches(original.data(), static_cast<uint32_t>(original.size())), 2u);
    undoThumbFilter(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(data, original);
}

TEST(Fxe3ThumbFilter, PairsDoNotOverlap) {
    // F000 F000 F800 F800: only the second and third halfwords form a pair
    // (a high part F000-F7FF followed by a low part F800-FFFF).
    Bytes data = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF8, 0x00, 0xF8};
    applyThumbFilter(data.data(), static_cast<uint32_t>(data.size()));
    const Bytes expected = {0x00, 0xF0, 0x00, 0xF0, 0x01, 0xF8, 0x00, 0xF8};
    EXPECT_EQ(data, expected);
}

TEST(Fxe3Filters, UndoReversesApplyOnAnyBytes) {
    for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 1000u, 65537u}) {
        Bytes data = randomBytes(length, 100 + length);
        // Plenty of places for both filters.
        for (size_t i = 3; i < data.size(); i += 8) data[i] = 0xEB;
        for (size_t i = 1; i + 2 < data.size(); i += 12) {
            data[i] = static_cast<uint8_t>(0xF0 | (data[i] & 7));
            data[i + 2] = static_cast<uint8_t>(0xF8 | (data[i + 2] & 7));
        }
        const Bytes original = data;
        applyArmFilter(data.data(), length);
        undoArmFilter(data.data(), length);
        EXPECT_EQ(data, original) << length;
        applyThumbFilter(data.data(), length);
        if (length > 1000) {
            EXPECT_NE(data, original) << length;
        }
        undoThumbFilter(data.data(), length);
        EXPECT_EQ(data, original) << length;
    }
}
