// The host decoder rejects malformed crunched data with an error that names
// the fault, and survives arbitrary corruption without reading out of range.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoders/fxe2_decoder.h"
#include "engines/fxe2_cruncher.h"
#include "engines/token_list.h"
#include "support/bit_strings.h"
#include "support/fxe2_stream.h"
#include "support/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Crunched data around chunks given as bit strings.
Bytes framed(uint32_t length, const std::vector<std::string>& chunks) {
    Bytes data = fxe2DataPrefix(length);
    for (const std::string& bits : chunks) {
        const Bytes words = packWords(bits);
        data.push_back(static_cast<uint8_t>(words.size()));
        data.push_back(static_cast<uint8_t>(words.size() >> 8));
        data.insert(data.end(), words.begin(), words.end());
    }
    data.insert(data.end(), {0xFF, 0xFF});
    while (data.size() % 4 != 0) data.push_back(0);
    return data;
}

std::string repeat(const std::string& bits, int32_t times) {
    std::string out;
    for (int32_t i = 0; i < times; ++i) out += bits;
    return out;
}

std::string errorOf(const Bytes& data) {
    try {
        decodeFxe2(data);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

Bytes validStream() {
    Bytes input = dataFile("licenses.txt");
    input.resize(40000);  // two chunks
    return crunchFxe2(input).data;
}

struct Malformed {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* error;  // part of the expected message
};

void PrintTo(const Malformed& m, std::ostream* out) { *out << m.name; }

class MalformedStreams : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedStreams, AreRejected) {
    Bytes data = validStream();
    ASSERT_EQ(errorOf(data), "");
    GetParam().damage(data);
    const std::string error = errorOf(data);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << "got \"" << error << "\"";
}

size_t secondChunk(const Bytes& data) { return 8 + 2 + (data[8] | (size_t{data[9]} << 8)); }

INSTANTIATE_TEST_SUITE_P(
    Decoder, MalformedStreams,
    ::testing::Values(Malformed{"ShortPrefix", [](Bytes& d) { d.resize(7); }, "prefix"},
                      Malformed{"WrongMagic", [](Bytes& d) { d[3] = '0'; }, "magic"},
                      Malformed{"NoEndMarker", [](Bytes& d) { d.resize(secondChunk(d)); }, "without the end marker"},
                      Malformed{"OddChunkSize", [](Bytes& d) { d[8] ^= 1; }, "odd chunk size"},
                      Malformed{"ChunkPastTheEnd", [](Bytes& d) { d[secondChunk(d) + 1] = 0x7F; },
                                "past the end of the data"},
                      Malformed{"ChunkSizeTooShort",
                                [](Bytes& d) {
                                    // Two bytes less: the chunk's bits now overrun the size word's count.
                                    const size_t size = d[8] | (size_t{d[9]} << 8);
                                    d[8] = static_cast<uint8_t>(size - 2);
                                    d[9] = static_cast<uint8_t>((size - 2) >> 8);
                                },
                                "past the chunk's size word"},
                      Malformed{"LengthWordTooLarge", [](Bytes& d) { d[4] += 1; }, "the length word states"},
                      Malformed{"LengthWordTooSmall", [](Bytes& d) { d[4] -= 1; }, "more bytes than the length word"},
                      Malformed{"PaddingTooLong",
                                [](Bytes& d) {
                                    d.insert(d.end(), {0, 0, 0, 0});
                                },
                                "padding"},
                      Malformed{"NotAMultipleOfFour", [](Bytes& d) { d.push_back(0); }, "padding"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fxe2Decoder, RejectsHandMadeChunks) {
    const struct {
        const char* name;
        uint32_t length;
        std::string bits;
        const char* error;
    } cases[] = {
        // Every code-length value with a 1-bit code: 16 codes cannot share 2 bit patterns.
        {"over-filled length code", 1, repeat("001", 16), "over-fill"},
        // Over-filled by exactly one code: three 1-bit codes (values 0, 1, 2)
        // where two fit.
        {"length code one code too full", 1, repeat("001", 3) + repeat("000", 13), "over-fill"},
        // The same in the main code: 'A', 'B' and the end symbol with 1-bit codes.
        {"main code one code too full", 1,
         std::string("001001") + repeat("000", 14) + repeat("0", 65) + "11" + repeat("0", 189) + "1" + repeat("0", 120),
         "over-fill"},
        // Only value 0 has a code: every main length is 0, no symbol can be decoded.
        {"empty main code", 1, "001" + repeat("000", 15) + repeat("0", 377) + "0000", "no code starts"},
        // The main code holds only symbol 258 (a match) and the end: a match first.
        {"match before any output", 3,
         std::string("001001") + repeat("000", 14) + repeat("0", 256) + "1" + "0" + "1" + repeat("0", 118) + "1" + "0" +
             "0",
         "before the start"},
        // Literal 'A' (code 0) and the end (code 1), then a stray 1 in the padding.
        {"bits after the end symbol", 1,
         std::string("001001") + repeat("000", 14) + repeat("0", 65) + "1" + repeat("0", 190) + "1" + repeat("0", 120) +
             "0" + "1" + "1",
         "non-zero bits"},
        {"empty chunk", 0, "", "past the chunk's size word"},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf(framed(c.length, {c.bits}));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": got \"" << error << "\"";
    }
}

TEST(Fxe2Decoder, PaddingMustBeZero) {
    Bytes data = framed(0, {});
    ASSERT_EQ(data.size(), 12u);
    ASSERT_TRUE(decodeFxe2(data).empty());
    data[11] = 1;
    EXPECT_NE(errorOf(data).find("non-zero padding"), std::string::npos);
}

TEST(Fxe2Decoder, WordsAfterTheEndSymbolMustBeCountedExactly) {
    // A correct one-byte chunk followed by one spare zero word.
    std::string bits =
        "001"
        "001" +
        repeat("000", 14) + repeat("0", 65) + "1" + repeat("0", 190) + "1" + repeat("0", 120) + "0" + "1";
    ASSERT_EQ(decodeFxe2(framed(1, {bits})), Bytes{'A'});
    while (bits.size() % 16 != 0) bits += '0';
    EXPECT_NE(errorOf(framed(1, {bits + repeat("0", 16)})).find("size word does not match"), std::string::npos);
}

TEST(Fxe2Decoder, SurvivesRandomCorruption) {
    const Bytes valid = validStream();
    std::mt19937 random(77);
    int rejected = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes data = valid;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            data[8 + random() % (data.size() - 8)] ^= static_cast<uint8_t>(1u << (random() % 8));
        if (round % 5 == 0) data.resize(8 + random() % (data.size() - 8));
        try {
            decodeFxe2(data);
        } catch (const std::runtime_error&) {
            ++rejected;
        }
    }
    EXPECT_GT(rejected, 1000);
}

}  // namespace
