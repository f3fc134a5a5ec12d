// Exact chunks of the FXE2 engine: the 3-bit table, the 377 length words,
// the tokens with their extra bits, the end symbol and the word packing.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "decoders/fxe2_decoder.h"
#include "engines/fxe2_cruncher.h"
#include "engines/token_list.h"
#include "support/bit_strings.h"
#include "support/fxe2_stream.h"
#include "support/test_files.h"

namespace {

// The chunk's header bits: the length code (value -> code bits) as 16 3-bit
// fields, then the 377 main-code lengths (symbol -> length, others 0), each
// as the length code's word for it.
std::string headerBits(const std::map<int32_t, std::string>& valueCodes,
                       const std::map<int32_t, int32_t>& mainLengths) {
    std::string bits;
    for (int32_t v = 0; v < 16; ++v) {
        const auto code = valueCodes.find(v);
        bits += bitsOf(code == valueCodes.end() ? 0 : static_cast<uint32_t>(code->second.size()), 3);
    }
    for (int32_t s = 0; s < 377; ++s) {
        const auto length = mainLengths.find(s);
        bits += valueCodes.at(length == mainLengths.end() ? 0 : length->second);
    }
    return bits;
}

// An engine and a chunk buffer fed with hand-made token lists.
class HandMadeChunk : public ::testing::Test {
protected:
    HandMadeChunk() : buffer(chunkBufferSize, 0xA5), parameters(fxe2Parameters(buffer.data(), nullptr, &tokens)) {
        engine.start(parameters);
    }

    std::vector<uint8_t> code() {
        const int32_t size = engine.codeTokens(parameters);
        if (size <= 0) return {};
        return std::vector<uint8_t>(buffer.begin(), buffer.begin() + size);
    }

    Fxe2Cruncher engine{16};
    TokenList tokens{Fxe2Cruncher::chunkLength};
    std::vector<uint8_t> buffer;
    CrunchParameters parameters;
};

TEST_F(HandMadeChunk, TwoLiteralsAndAMatch) {
    const uint8_t ab[] = {'a', 'b'};
    tokens.append(2, 0, ab);
    tokens.append(2, 6, nullptr);  // symbol 267: d = 1, n = 2

    // Main symbols 97, 98, 256, 267 all get 2 bits; the length code gives
    // the values 0 and 2 one bit each.
    std::string bits = headerBits({{0, "0"}, {2, "1"}}, {{97, 2}, {98, 2}, {256, 2}, {267, 2}});
    ASSERT_EQ(bits.substr(0, 9), "001000001");
    bits +=
        "00"
        "01"
        "11"
        "01"
        "0"
        "10";
    const std::vector<uint8_t> chunk = code();
    ASSERT_EQ(chunk.size(), 58u);
    EXPECT_EQ(chunk, chunkOf(bits));
    EXPECT_EQ(engine.matchCount(), 1);
    EXPECT_EQ(engine.literalByteCount(), 2);
    EXPECT_EQ(engine.matchByteCount(), 6);
    EXPECT_EQ(engine.outputByteCount(), 58);
}

struct MatchBits {
    int32_t distance;
    int32_t length;
    int32_t symbol;
    const char* extraBits;  // length bits, then distance bits
};

void PrintTo(const MatchBits& m, std::ostream* out) { *out << "length " << m.length << " at distance " << m.distance; }

class MatchSymbols : public HandMadeChunk, public ::testing::WithParamInterface<MatchBits> {};

// One literal 'a', one match, the end: 'a' and the end get 2-bit codes
// (10, 11), the match symbol the 1-bit code 0; the length code gives value
// 0 the code 0, value 1 the code 10 and value 2 the code 11.
TEST_P(MatchSymbols, SymbolAndExtraBits) {
    const MatchBits& match = GetParam();
    const uint8_t a = 'a';
    tokens.append(1, 0, &a);
    tokens.append(match.distance, match.length, nullptr);

    std::string bits = headerBits({{0, "0"}, {1, "10"}, {2, "11"}}, {{97, 2}, {256, 2}, {match.symbol, 1}});
    bits += std::string("10") + "0" + match.extraBits + "11";
    EXPECT_EQ(code(), chunkOf(bits));
    EXPECT_EQ(tokens.items[1].symbol, match.symbol);
}

INSTANTIATE_TEST_SUITE_P(Fxe2, MatchSymbols,
                         ::testing::Values(MatchBits{1, 256, 264, "1111111"},
                                           MatchBits{32767, 3, 370,
                                                     "0"
                                                     "11111111111111"},
                                           MatchBits{1, 2, 257, ""}, MatchBits{63, 2, 297, "11111"},
                                           MatchBits{4, 4, 274,
                                                     "1"
                                                     "00"},
                                           MatchBits{16384, 129, 376,
                                                     "0000000"
                                                     "00000000000000"},
                                           MatchBits{3, 17, 269,
                                                     "0000"
                                                     "1"}));

TEST_F(HandMadeChunk, GuardRefusesAChunkThatWouldNotFitTheBuffer) {
    // More than one chunk's worth of random literals: about 8 bits each, so
    // 49152 of them cannot fit in 49152 bytes. Nothing may be written.
    const std::vector<uint8_t> literals = randomBytes(49152, 5);
    tokens.append(static_cast<int32_t>(literals.size()), 0, literals.data());
    EXPECT_EQ(engine.codeTokens(parameters), -1);
    EXPECT_EQ(buffer, std::vector<uint8_t>(chunkBufferSize, 0xA5));
    EXPECT_EQ(engine.outputByteCount(), 0);
}

TEST(Fxe2Stream, OneByteInput) {
    const CrunchedRun run = crunchFxe2({0x78});
    // Values 0 and 1 of the length code get 0 and 1; symbols 120 and 256 the codes 0 and 1.
    const std::string bits = headerBits({{0, "0"}, {1, "1"}}, {{120, 1}, {256, 1}}) + "0" + "1";
    ASSERT_EQ(bits.size(), 427u);
    std::vector<uint8_t> expected{'F', 'X', 'P', '2', 1, 0, 0, 0, 54, 0};
    const std::vector<uint8_t> words = packWords(bits);
    expected.insert(expected.end(), words.begin(), words.end());
    expected.insert(expected.end(), {0xFF, 0xFF, 0, 0});
    ASSERT_EQ(run.chunkSizes, std::vector<int32_t>{56});
    EXPECT_EQ(run.data.size(), 68u);
    EXPECT_EQ(run.data, expected);
    EXPECT_EQ(decodeFxe2(run.data), std::vector<uint8_t>{0x78});
}

TEST(Fxe2Stream, EmptyInputWritesNoChunk) {
    MemoryInput reader({});
    TokenList tokens(Fxe2Cruncher::chunkLength);
    std::vector<uint8_t> buffer(chunkBufferSize, 0x5A);
    CrunchParameters parameters = fxe2Parameters(buffer.data(), &reader, &tokens);
    Fxe2Cruncher engine(16);
    engine.start(parameters);
    bool stored = true;
    EXPECT_EQ(engine.crunch(parameters, stored), 0);
    EXPECT_FALSE(stored);
    EXPECT_EQ(engine.crunch(parameters, stored), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(chunkBufferSize, 0x5A));

    const CrunchedRun run = crunchFxe2({});
    EXPECT_EQ(run.data, (std::vector<uint8_t>{'F', 'X', 'P', '2', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}));
    EXPECT_TRUE(decodeFxe2(run.data).empty());
}

TEST(Fxe2Stream, RandomChunkSizeWordHasBitFifteen) {
    const std::vector<uint8_t> input = randomBytes(32767, 99);
    const CrunchedRun run = crunchFxe2(input);
    ASSERT_EQ(run.chunkSizes.size(), 1u);
    EXPECT_GT(run.chunkSizes[0], 32768 + 2);
    EXPECT_LE(run.chunkSizes[0], chunkBufferSize);
    EXPECT_EQ(run.chunkSizes[0] % 2, 0);
    const uint32_t word = run.data[8] | (uint32_t{run.data[9]} << 8);
    EXPECT_NE(word & 0x8000, 0u);
    EXPECT_EQ(word, static_cast<uint32_t>(run.chunkSizes[0] - 2));
    EXPECT_EQ(decodeFxe2(run.data), input);
}

}  // namespace
