// Code lengths and canonical codes of the Huffman builder on small alphabets
// whose results are known, its failures, and the cost of its codes compared
// with an ordinary heap-built Huffman code.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/huffman_builder.h"
#include "support/bit_strings.h"

namespace {

// symbol -> count
using Counts = std::map<int32_t, int32_t>;
// symbol -> code as a bit string ("" for an unused symbol)
using Codes = std::map<int32_t, std::string>;

// clear() first wipes the last chunk's counts; then count() is fed each symbol once per
// occurrence. build()'s result is passed on: 0 when a code was built, 1 when nothing was counted.
int32_t buildWith(HuffmanBuilder& builder, const Counts& counts) {
    builder.clear();
    for (const auto& [symbol, count] : counts) {
        for (int32_t i = 0; i < count; ++i) builder.count(symbol);
    }
    return builder.build();
}

// After build() each entry's weight holds the code length rather than the count, and its code
// holds that many low bits. bitsOf turns the pair into a string, and symbols left at length 0 stay
// out of the map.
Codes codesOf(const HuffmanBuilder& builder) {
    Codes codes;
    for (int32_t s = 0; s < builder.symbolCount; ++s) {
        const HuffmanEntry& entry = builder.entry(s);
        EXPECT_EQ(entry.symbol, s) << "entries are back in symbol order";
        if (entry.weight != 0) codes[s] = bitsOf(entry.code, entry.weight);
    }
    return codes;
}

// The alphabet size and limit go to the constructor, the counts go through buildWith, and codes is
// the whole expected result, with unused symbols absent.
struct KnownCode {
    const char* name;
    int32_t symbolCount;
    int32_t limit;
    Counts counts;
    Codes codes;
};

// Lets gtest name a case by its name instead of dumping the struct's bytes.
void PrintTo(const KnownCode& c, std::ostream* out) { *out << c.name; }

class KnownCodes : public ::testing::TestWithParam<KnownCode> {};

// Checks the canonical codes and, separately, lengthBytes(), which must give each used symbol its
// code's length and each unused one 0.
TEST_P(KnownCodes, LengthsAndCanonicalCodes) {
    const KnownCode& known = GetParam();
    HuffmanBuilder builder(known.symbolCount, known.limit);
    ASSERT_EQ(buildWith(builder, known.counts), 0);
    EXPECT_EQ(codesOf(builder), known.codes);

    const uint8_t* lengths = builder.lengthBytes();
    for (int32_t s = 0; s < known.symbolCount; ++s) {
        const auto code = known.codes.find(s);
        EXPECT_EQ(lengths[s], code == known.codes.end() ? 0u : code->second.size()) << "symbol " << s;
    }
}

// Shorter lengths take the numerically smaller codes, and within one length the codes rise with
// the symbol. In FiveUnderLimitFour, merging 1+1, 2+2, 3+4 and 5+7 gives depths 4, 4, 3, 2, 1, so
// symbol 4 gets 0, symbol 3 gets 10, symbol 2 gets 110, and symbols 0 and 1 get 1110 and 1111.
INSTANTIATE_TEST_SUITE_P(
    Builder, KnownCodes,
    ::testing::Values(KnownCode{"ThreeOfSixteen", 16, 7, {{5, 1}, {7, 1}, {9, 1}}, {{5, "10"}, {7, "11"}, {9, "0"}}},
                      KnownCode{"OneSymbolAnyCount", 16, 7, {{11, 40}}, {{11, "0"}}},
                      KnownCode{"TwoSymbols", 377, 15, {{300, 9}, {4, 1}}, {{4, "0"}, {300, "1"}}},
                      // Unlimited lengths 4,4,3,2,1, overflow 2, two repair steps; 111 is never given out.
                      KnownCode{"FiveUnderLimitThree",
                                5,
                                3,
                                {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 5}},
                                {{0, "100"}, {1, "101"}, {2, "110"}, {3, "00"}, {4, "01"}}},
                      // Within the limit: no repair, lengths 4,4,3,2,1.
                      KnownCode{"FiveUnderLimitFour",
                                5,
                                4,
                                {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 5}},
                                {{0, "1110"}, {1, "1111"}, {2, "110"}, {3, "10"}, {4, "0"}}},
                      // Equal counts: the lower symbol gets the longer (or equal) code.
                      KnownCode{"EqualCounts", 8, 7, {{1, 4}, {2, 4}, {6, 4}}, {{1, "10"}, {2, "11"}, {6, "0"}}},
                      // A limit of 16 or more works as 15: a Fibonacci chain of 17 counts
                      // reaches 16 bits and is repaired to 15,15,15,14,14,12,11,...,1.
                      KnownCode{"LimitAboveFifteen",
                                20,
                                16,
                                {{0, 1},
                                 {1, 1},
                                 {2, 2},
                                 {3, 3},
                                 {4, 5},
                                 {5, 8},
                                 {6, 13},
                                 {7, 21},
                                 {8, 34},
                                 {9, 55},
                                 {10, 89},
                                 {11, 144},
                                 {12, 233},
                                 {13, 377},
                                 {14, 610},
                                 {15, 987},
                                 {16, 1597}},
                                {{0, "111111111111100"},
                                 {1, "111111111111101"},
                                 {2, "111111111111110"},
                                 {3, "11111111111100"},
                                 {4, "11111111111101"},
                                 {5, "111111111110"},
                                 {6, "11111111110"},
                                 {7, "1111111110"},
                                 {8, "111111110"},
                                 {9, "11111110"},
                                 {10, "1111110"},
                                 {11, "111110"},
                                 {12, "11110"},
                                 {13, "1110"},
                                 {14, "110"},
                                 {15, "10"},
                                 {16, "0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With every count zero, build() writes this message to stderr and returns 1, yet all 16 entries
// still end up in symbol order with zero length and code.
TEST(HuffmanBuilder, NothingCountedReportsAndReturnsOne) {
    HuffmanBuilder builder(16, 7);
    builder.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(builder.build(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ovl is negative: -1\n");
    for (int32_t s = 0; s < 16; ++s) {
        EXPECT_EQ(builder.entry(s).symbol, s);
        EXPECT_EQ(builder.entry(s).weight, 0);
        EXPECT_EQ(builder.entry(s).code, 0u);
    }
}

// The second build sees only symbols 9 and 10, whose equal counts of 2 get one bit each; none of
// symbols 1 to 4 from the first build keeps a code.
TEST(HuffmanBuilder, ClearForgetsTheLastChunk) {
    HuffmanBuilder builder(16, 7);
    ASSERT_EQ(buildWith(builder, {{1, 5}, {2, 3}, {3, 1}, {4, 1}}), 0);
    ASSERT_EQ(buildWith(builder, {{9, 2}, {10, 2}}), 0);
    EXPECT_EQ(codesOf(builder), (Codes{{9, "0"}, {10, "1"}}));
}

// Alphabets of one symbol or fewer, including negative sizes, must throw invalid_argument with
// this exact text, leading space included. Reaching ADD_FAILURE means the constructor accepted
// one.
TEST(HuffmanBuilder, TooSmallAlphabetIsRefused) {
    for (int32_t symbols : {1, 0, -3}) {
        try {
            HuffmanBuilder builder(symbols, 7);
            ADD_FAILURE() << symbols << " symbols were accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), " Huffman alphabet too small");
        }
    }
}

TEST(HuffmanBuilder, LimitAboveFifteenIsLoweredButSizesTheCounts) {
    HuffmanBuilder builder(4, 40);
    EXPECT_EQ(builder.maxLength, 15);
    // lengthCounts holds max(n, 41) elements: clear() zeroes 0..15, the rest must exist.
    builder.lengthCounts[40] = 0xBEEF;
    EXPECT_EQ(builder.lengthCounts[40], 0xBEEF);
}

TEST(HuffmanBuilder, AllocationFailureSaysBadAllocation) {
    EXPECT_STREQ(HuffmanAllocationError().what(), "bad allocation");
}

using HuffmanBuilderDeathTest = ::testing::Test;

// Under a 2-bit limit at most four codes fit, since four codes of 2 bits fill the code space. Five
// used symbols make the builder print this message and exit with status 1, so EXPECT_EXIT runs it
// in a child process.
TEST_F(HuffmanBuilderDeathTest, LimitThatCannotHoldTheAlphabetEndsTheProcess) {
    // Five codes cannot fit under two bits.
    EXPECT_EXIT(
        {
            HuffmanBuilder builder(5, 2);
            buildWith(builder, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
        },
        ::testing::ExitedWithCode(1), "Code length 2 too small!\n");
}

// Total cost of an ordinary Huffman code, built with a heap.
int64_t heapHuffmanCost(const std::vector<int32_t>& counts) {
    // Each step merges the two lightest weights, and the sum of all merged weights equals the sum
    // of count × depth. For 1, 1, 2, 3, 5 the merges are 2, 4, 7 and 12, a cost of 25, matching
    // lengths 4, 4, 3, 2, 1. A lone used symbol costs its count, as a 1-bit code would, and no
    // used symbols cost 0.
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> heap;
    for (int32_t count : counts) {
        if (count > 0) heap.push(count);
    }
    if (heap.size() == 1) return heap.top();
    int64_t cost = 0;
    while (heap.size() > 1) {
        const int64_t a = heap.top();
        heap.pop();
        const int64_t b = heap.top();
        heap.pop();
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

// Counts are written straight into entries[].weight, bypassing count(). After build() the same
// field reads as the length, so the cost is the sum of count × length.
TEST(HuffmanBuilder, CostEqualsHeapHuffmanWhenWithinTheLimit) {
    std::mt19937 random(7);
    struct Alphabet {
        int32_t symbols;
        int32_t limit;
        int32_t maxCount;
    };
    for (const Alphabet alphabet : {Alphabet{377, 15, 150}, Alphabet{16, 7, 60}, Alphabet{64, 15, 1000}}) {
        HuffmanBuilder builder(alphabet.symbols, alphabet.limit);
        for (int round = 0; round < 200; ++round) {
            // Counts with many ties and many unused symbols.
            std::vector<int32_t> counts(static_cast<size_t>(alphabet.symbols));
            // used is the percentage chance that a symbol gets a count from 1 to maxCount; with
            // used = 0, every symbol starts at zero.
            const uint32_t used = random() % 100;
            for (auto& count : counts) count = random() % 100 < used ? 1 + random() % alphabet.maxCount : 0;
            // Makes sure at least one symbol is used, so build() never takes the nothing-counted
            // path that returns 1.
            counts[random() % counts.size()] += 1;
            builder.clear();
            for (int32_t s = 0; s < alphabet.symbols; ++s) builder.entries[s].weight = static_cast<uint16_t>(counts[s]);
            ASSERT_EQ(builder.build(), 0);
            int64_t cost = 0;
            int32_t longest = 0;
            for (int32_t s = 0; s < alphabet.symbols; ++s) {
                ASSERT_EQ(builder.entry(s).weight == 0, counts[s] == 0) << "symbol " << s;
                cost += int64_t{counts[s]} * builder.entry(s).weight;
                longest = std::max<int32_t>(longest, builder.entry(s).weight);
            }
            // A code that reaches the limit may have been shortened by the repair and cost more
            // than the unrestricted optimum. Only codes strictly below the limit must match the
            // heap cost exactly.
            if (longest < alphabet.limit) {
                ASSERT_EQ(cost, heapHuffmanCost(counts)) << "round " << round;
            }
        }
    }
}

}  // namespace
