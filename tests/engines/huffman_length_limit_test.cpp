// Length limiting of the Huffman builder: the repair steps must never hand
// out lengths that over-fill the code space, also where the usual number of
// steps falls short (several over-long codes below one node at the limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engines/huffman_builder.h"
#include "support/bit_strings.h"

namespace {

void buildWith(HuffmanBuilder& builder, const std::vector<int32_t>& counts) {
    builder.clear();
    for (size_t s = 0; s < counts.size(); ++s) builder.entries[s].weight = static_cast<uint16_t>(counts[s]);
    ASSERT_EQ(builder.build(), 0);
}

// The lengths fit the limit, do not over-fill the code space, the codes are
// prefix-free, and a rarer symbol never has the shorter code.
void expectUsableCode(const HuffmanBuilder& builder, const std::vector<int32_t>& counts) {
    const int32_t limit = builder.maxLength;
    uint64_t space = 0;
    std::vector<std::string> codes;
    for (int32_t s = 0; s < builder.symbolCount; ++s) {
        const HuffmanEntry& entry = builder.entry(s);
        const int32_t count = s < static_cast<int32_t>(counts.size()) ? counts[s] : 0;
        ASSERT_EQ(entry.weight == 0, count == 0) << "symbol " << s;
        if (entry.weight == 0) continue;
        ASSERT_LE(entry.weight, limit) << "symbol " << s;
        ASSERT_LT(entry.code, 1u << entry.weight) << "symbol " << s;
        space += uint64_t{1} << (limit - entry.weight);
        codes.push_back(bitsOf(entry.code, entry.weight));
        for (int32_t t = 0; t < s; ++t) {
            const int32_t other = t < static_cast<int32_t>(counts.size()) ? counts[t] : 0;
            if (other == 0) continue;
            if (other < count) {
                EXPECT_GE(builder.entry(t).weight, entry.weight) << t << " rarer than " << s;
            } else if (other > count) {
                EXPECT_LE(builder.entry(t).weight, entry.weight) << t << " more frequent than " << s;
            }
        }
    }
    EXPECT_LE(space, uint64_t{1} << limit) << "the lengths over-fill the code space";
    std::sort(codes.begin(), codes.end());
    for (size_t i = 1; i < codes.size(); ++i)
        EXPECT_NE(codes[i].rfind(codes[i - 1], 0), 0u) << codes[i - 1] << " is a prefix of " << codes[i];
}

std::vector<int32_t> fibonacciCounts(int32_t count) {
    std::vector<int32_t> counts{1, 1};
    while (static_cast<int32_t>(counts.size()) < count)
        counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
    counts.resize(static_cast<size_t>(count));
    return counts;
}

struct OverFill {
    const char* name;
    int32_t symbolCount;
    int32_t limit;
    int32_t chainLength;           // Fibonacci counts on symbols 0..chainLength-1
    std::vector<int32_t> lengths;  // expected lengths of those symbols
};

void PrintTo(const OverFill& c, std::ostream* out) { *out << c.name; }

class OverFillMend : public ::testing::TestWithParam<OverFill> {};

// A Fibonacci chain puts five codes below the one node at depth `limit`:
// the overflow is 5, the usual floor(5/2)+1 = 3 steps leave the space
// over-filled by 2^-limit, and one more step of the same kind fills it exactly.
TEST_P(OverFillMend, FiveOverLongCodesBelowOneNode) {
    const OverFill& c = GetParam();
    HuffmanBuilder builder(c.symbolCount, c.limit);
    const std::vector<int32_t> counts = fibonacciCounts(c.chainLength);
    buildWith(builder, counts);
    std::vector<int32_t> lengths;
    for (int32_t s = 0; s < c.chainLength; ++s) lengths.push_back(builder.entry(s).weight);
    EXPECT_EQ(lengths, c.lengths);
    expectUsableCode(builder, counts);
}

INSTANTIATE_TEST_SUITE_P(Builder, OverFillMend,
                         ::testing::Values(OverFill{"LimitFour", 12, 4, 9, {4, 4, 4, 4, 4, 4, 4, 4, 1}},
                                           OverFill{
                                               "MainAlphabet", 377, 15, 20, {15, 15, 15, 15, 15, 15, 15, 15, 12, 11,
                                                                             10, 9,  8,  7,  6,  5,  4,  3,  2,  1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HuffmanLengthLimit, LimitFourCodesAreExact) {
    HuffmanBuilder builder(12, 4);
    buildWith(builder, fibonacciCounts(9));
    const char* expected[] = {"1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111", "0"};
    for (int32_t s = 0; s < 9; ++s) EXPECT_EQ(bitsOf(builder.entry(s).code, builder.entry(s).weight), expected[s]);
}

// Depth of the deepest leaf of a heap-built Huffman tree.
int32_t heapDepth(const std::vector<int32_t>& counts) {
    using Node = std::pair<int64_t, int32_t>;  // weight, height
    std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
    for (int32_t count : counts) {
        if (count > 0) heap.push({count, 0});
    }
    while (heap.size() > 1) {
        const Node a = heap.top();
        heap.pop();
        const Node b = heap.top();
        heap.pop();
        heap.push({a.first + b.first, std::max(a.second, b.second) + 1});
    }
    return heap.empty() ? 0 : heap.top().second;
}

// Counts shaped like a perturbed Fibonacci chain over random symbols, with a
// few rare symbols scattered around: deep trees that need repairs.
std::vector<int32_t> skewedCounts(std::mt19937& random, int32_t symbols, int32_t chain, uint32_t scatter) {
    std::vector<int32_t> counts(static_cast<size_t>(symbols));
    std::vector<int32_t> order(static_cast<size_t>(symbols));
    for (int32_t s = 0; s < symbols; ++s) order[s] = s;
    std::shuffle(order.begin(), order.end(), random);
    int64_t a = 1 + random() % 2;
    int64_t b = 1 + random() % 3;
    int64_t total = 0;
    for (int32_t k = 0; k < chain && k < symbols; ++k) {
        counts[order[k]] = static_cast<int32_t>(a);
        total += a;
        const int64_t next = a + b + static_cast<int64_t>(random() % 2);
        a = b;
        b = std::max<int64_t>(next, b);
    }
    for (int32_t k = chain; k < symbols; ++k) {
        if (random() % scatter == 0) counts[order[k]] = 1 + static_cast<int32_t>(random() % 4);
    }
    for (auto& count : counts) count = std::min(count, 32767);
    while (total > 60000) {  // keep the sum of counts within 16 bits
        for (auto& count : counts) count = (count + 1) / 2;
        total /= 2;
    }
    return counts;
}

TEST(HuffmanLengthLimit, SkewedCountsAlwaysGiveUsableCodes) {
    std::mt19937 random(2024);
    struct Alphabet {
        int32_t symbols;
        int32_t limit;
        int32_t chainMin, chainMax;
        uint32_t scatter;  // one in `scatter` of the other symbols is counted a few times
    };
    for (const Alphabet alphabet : {Alphabet{377, 15, 16, 24, 300}, Alphabet{16, 7, 5, 16, 3}}) {
        HuffmanBuilder builder(alphabet.symbols, alphabet.limit);
        int32_t repaired = 0;
        for (int round = 0; round < 400; ++round) {
            const int32_t chain =
                alphabet.chainMin + static_cast<int32_t>(random() % (alphabet.chainMax - alphabet.chainMin + 1));
            const std::vector<int32_t> counts = skewedCounts(random, alphabet.symbols, chain, alphabet.scatter);
            if (heapDepth(counts) > alphabet.limit) ++repaired;
            SCOPED_TRACE("alphabet " + std::to_string(alphabet.symbols) + ", round " + std::to_string(round));
            buildWith(builder, counts);
            expectUsableCode(builder, counts);
            if (HasFailure()) return;
        }
        EXPECT_GT(repaired, 100) << "too few rounds of alphabet " << alphabet.symbols << " exercised the length limit";
    }
}

}  // namespace
