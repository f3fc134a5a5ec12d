// The two limits of the match search that decide between candidates of the
// same key: the early stop at a good match (a first match of exactly
// goodMatchLength ends the search, so a nearer match of that length wins over
// a farther longer one) and the window's far edge reached through the 3-byte
// chain (a candidate exactly one window back is still in reach when it is
// not the key's newest position).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engines/token_list.h"
#include "support/engine_harness.h"

namespace {

struct Found {
    int32_t distance;
    int32_t length;
};

// The match token that starts at input offset `start`; {0, 0} when the
// token there is a literal run or no token starts there.
Found matchAt(const std::vector<ChunkRecord>& chunks, size_t start) {
    size_t offset = 0;
    for (const ChunkRecord& chunk : chunks) {
        for (const Token& token : chunk.tokens) {
            if (offset == start) return token.length == 0 ? Found{0, 0} : Found{token.distanceOrCount, token.length};
            offset +=
                token.length == 0 ? static_cast<size_t>(token.distanceOrCount) : static_cast<size_t>(token.length);
            if (offset > start) return {0, 0};
        }
    }
    return {0, 0};
}

TEST(LZ2minSearchLimits, AFirstMatchOfExactlyTheGoodLengthEndsTheSearch) {
    // FXE0 stops searching at 285 bytes. X (400 bytes), a copy of its first
    // 285 bytes, then a copy of all of X: at the last copy the key's newest
    // candidate (the 285-byte copy, 295 back) comes first and must end the
    // search, although X itself, farther back, would give 400 bytes.
    DistinctPairBuilder builder(7);
    builder.fresh(400);
    builder.fresh(10, builder.bytes()[0]);
    builder.copy(0, 285);
    builder.fresh(10, builder.bytes()[0]);
    const size_t lastCopy = builder.bytes().size();
    builder.copy(0, 400);
    builder.fresh(10);

    EngineHarness harness(0, builder.bytes());
    const auto chunks = harness.allChunks();
    const Found found = matchAt(chunks, lastCopy);
    EXPECT_EQ(found.distance, 295);
    EXPECT_EQ(found.length, 285);
}

struct WindowCase {
    int32_t algorithm;
    int32_t window;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << "FXE" << c.algorithm << ", window " << c.window; }

class LZ2minWindowEdge : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LZ2minWindowEdge, ACandidateExactlyOneWindowBackThroughTheThreeByteChain) {
    // X (100 bytes) at offset 0; 5000 bytes before offset `window` the first
    // two bytes of X once more, with a different third byte, so that this
    // becomes the key's newest position but not a 3-byte neighbour; at
    // offset `window` a copy of X, exactly one window behind its source.
    const WindowCase c = GetParam();
    DistinctPairBuilder builder(11);
    builder.fresh(100);
    const uint8_t first = builder.bytes()[0];
    builder.fresh(static_cast<size_t>(c.window - 5000) - builder.bytes().size(), first);
    builder.copy(0, 2);
    builder.fresh(static_cast<size_t>(c.window) - builder.bytes().size(), first);
    ASSERT_EQ(builder.bytes().size(), static_cast<size_t>(c.window));
    builder.copy(0, 100);
    builder.fresh(100);
    const std::vector<uint8_t>& input = builder.bytes();
    ASSERT_NE(input[c.window - 4998], input[2]) << "the near occurrence shares only the key";

    EngineHarness harness(c.algorithm, input);
    const Found found = matchAt(harness.allChunks(), static_cast<size_t>(c.window));
    EXPECT_EQ(found.distance, c.window);
    EXPECT_EQ(found.length, 100);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, LZ2minWindowEdge, ::testing::Values(WindowCase{0, 16128}, WindowCase{2, 32767}),
                         [](const auto& info) { return "Fxe" + std::to_string(info.param.algorithm); });

}  // namespace
