// The Huffman builder's tie rule: between a leaf and an internal node of
// equal weight the leaf is combined first. The rule changes the lengths, and
// with them the bytes of every FXE2 chunk, though both results are optimal.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engines/huffman_builder.h"

namespace {

std::vector<int32_t> lengthsFor(const std::vector<int32_t>& counts) {
    HuffmanBuilder builder(16, 7);
    builder.clear();
    for (size_t s = 0; s < counts.size(); ++s) {
        for (int32_t i = 0; i < counts[s]; ++i) builder.count(static_cast<int32_t>(s));
    }
    EXPECT_EQ(builder.build(), 0);
    std::vector<int32_t> lengths;
    for (size_t s = 0; s < counts.size(); ++s) lengths.push_back(builder.entry(static_cast<int32_t>(s)).weight);
    return lengths;
}

TEST(HuffmanTieRule, LeafWinsOverAnInternalNodeOfEqualWeight) {
    // 1 + 1 makes a node of weight 2, level with the two leaves of weight 2:
    // taking the leaves first pairs them, giving four codes of 2 bits (an
    // internal node first would give 3, 3, 2, 1).
    EXPECT_EQ(lengthsFor({1, 1, 2, 2}), (std::vector<int32_t>{2, 2, 2, 2}));
    // The same tie one level up: 1 + 1 = 2 ties the leaf 2, then 2 + 2 = 4
    // ties the leaf 4.
    EXPECT_EQ(lengthsFor({1, 1, 2, 4, 4}), (std::vector<int32_t>{3, 3, 2, 2, 2}));
}

}  // namespace
