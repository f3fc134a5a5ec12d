// The FXE3 block transforms: applying and undoing them gives back every
// input, the engine chooses them where they pay and never on code, and
// every table, alone and with each filter, comes back through the host
// decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_transforms.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

using fxe3::Settings;

namespace {

TEST(Fxe3Transforms, UndoReversesApplyAcrossBlockEdges) {
    const struct {
        size_t length;
        std::vector<uint8_t> table;
    } cases[] = {{1, {1}},
                 {2, {2}},
                 {3, {3}},
                 {4, {3}},
                 {65536, {2}},
                 {65537, {0, 3}},
                 {65539, {3, 1}},
                 {200000, {1, 2, 3, 1}},
                 {200000, {0, 3, 0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length));
        const Bytes input = randomBytes(c.length, static_cast<uint32_t>(c.length));
        Bytes data = input;
        fxe3::applyTransforms(data.data(), static_cast<uint32_t>(data.size()), c.table);
        // The first byte has no byte before it and keeps its value; a delta
        // of d at byte i is the difference to byte i - d, also across an edge.
        EXPECT_EQ(data[0], input[0]);
        for (size_t b = 0; b < c.table.size(); ++b) {
            const size_t first = std::max<size_t>(b << 16, 4);
            if (c.table[b] == 0 || first >= c.length) continue;
            if (c.table[b] == fxe3::wordsReversed || c.table[b] == fxe3::halfwordsReversed) {
                // the first whole word or halfword of the block, reversed
                const size_t size = c.table[b] == fxe3::wordsReversed ? 4 : 2;
                if ((b << 16) + size <= c.length) {
                    EXPECT_EQ(data[b << 16], input[(b << 16) + size - 1]);
                }
                continue;
            }
            const size_t d = fxe3::deltaDistance(c.table[b]);
            if (first < d) continue;
            EXPECT_EQ(data[first], static_cast<uint8_t>(input[first] - input[first - d]));
        }
        fxe3::undoTransforms(data.data(), static_cast<uint32_t>(data.size()), c.table);
        EXPECT_TRUE(data == input);
    }
}

// Codes 6 and 7 work on the 5-bit channels of 16-bit pixels, modulo 32,
// with bit 15 by exclusive or: one pixel of each, worked by hand, in blocks
// of 8 KB whose second block begins far behind the first row.
TEST(Fxe3Transforms, PicturePredictionsPerChannel) {
    Bytes input = randomBytes(16384, 6);
    const size_t at = 8192 + 2;  // the second pixel of block 1
    const auto put = [&](size_t i, uint32_t pixel) {
        input[i] = static_cast<uint8_t>(pixel);
        input[i + 1] = static_cast<uint8_t>(pixel >> 8);
    };
    put(at, 0x8000 | 3 << 10 | 30 << 5 | 1);                  // red 3, green 30, blue 1, bit 15
    put(at - 2 * fxe3::pictureWidth, 5 << 10 | 2 << 5 | 31);  // above: 5, 2, 31
    put(at - 2, 0x8000 | 8 << 10 | 31 << 5 | 30);             // left: 8, 31, 30, bit 15
    const struct {
        uint8_t code;
        uint32_t coded;
    } cases[] = {
        // 3 - 5, 30 - 2, 1 - 31 modulo 32; bit 15: 1 ^ 0
        {fxe3::pictureUp, 0x8000 | 30 << 10 | 28 << 5 | 2},
        // the averages 6, 16, 30 (floor); bit 15: 1 ^ (0 & 1)
        {fxe3::pictureAverage, 0x8000 | 29 << 10 | 14 << 5 | 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.code});
        Bytes data = input;
        const std::vector<uint8_t> table = {0, c.code};
        fxe3::applyTransforms(data.data(), 16384, table, 13);
        EXPECT_EQ(data[at] | data[at + 1] << 8, c.coded);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8192, input.begin())) << "block 0 stays";
        fxe3::undoTransforms(data.data(), 16384, table, 13);
        EXPECT_TRUE(data == input);
        const Bytes crunched = crunchFxe3(input, Settings{0, 0, 1, 1}, table, 13);
        EXPECT_EQ(crunched[8],
                  Settings::secondModelFlag | fxe3::transformsFlag | fxe3::rowWidthFlag | fxe3::blockBitsFlag);
        EXPECT_TRUE(decodeFxe3(crunched) == input);
    }
    // A picture block must begin a row or more behind the start.
    EXPECT_THROW(crunchFxe3(input, Settings{0, 0, 1, 1}, {fxe3::pictureUp}, 13), std::invalid_argument);
}

// The worked example of docs/fxe3.md.
TEST(Fxe3Transforms, DocumentedExample) {
    const Bytes program = {0x10, 0x20, 0x30, 0x40, 0x50};
    for (const auto& [code, coded] : {std::pair<uint8_t, Bytes>{1, {0x10, 0x10, 0x10, 0x10, 0x10}},
                                      std::pair<uint8_t, Bytes>{2, {0x10, 0x20, 0x20, 0x20, 0x20}}}) {
        Bytes data = program;
        fxe3::applyTransforms(data.data(), 5, {code});
        EXPECT_EQ(data, coded);
    }
    const Bytes crunched = crunchFxe3(program, Settings{0, 0, 0, 0}, {1});
    EXPECT_EQ(Bytes(crunched.begin(), crunched.begin() + 11), (Bytes{'F', 'X', 'P', '3', 5, 0, 0, 0, 0x90, 0, 1}));
    EXPECT_EQ(decodeFxe3(crunched), program);
}

TEST(Fxe3Transforms, ChosenForTablesNeverForCode) {
    const Bytes tables = smoothTables();
    const std::vector<uint8_t> chosen = fxe3::chooseDeltas(tables.data(), static_cast<uint32_t>(tables.size()));
    ASSERT_EQ(chosen.size(), 5u);
    EXPECT_NE(chosen[0], 0) << "the smooth curve";
    EXPECT_NE(chosen[1], 0) << "the 16-bit table";
    EXPECT_NE(chosen[2], 0) << "the 32-bit table";
    EXPECT_EQ(chosen[3], 0) << "the code";

    for (const char* name : {"newlib-libcm-arm.gxb", "newlib-libc-thumb.gxb", "licenses.txt"}) {
        const Bytes code = dataFile(name);
        const std::vector<uint8_t> table = fxe3::chooseDeltas(code.data(), static_cast<uint32_t>(code.size()));
        EXPECT_EQ(table, std::vector<uint8_t>(table.size(), 0)) << name;
    }
}

// Every code in every block, with each filter: the transforms come off
// before the filter does.
TEST(Fxe3Transforms, EveryTableAndFilterRoundTrips) {
    const Bytes input = smoothTables();
    const struct {
        std::vector<uint8_t> table;
        uint8_t filter;
    } cases[] = {{{1, 2, 3, 0, 1}, 1}, {{3, 3, 2, 1, 2}, 2}, {{0, 0, 0, 0, 3}, 0}, {{2}, 1},
                 {{4, 5, 0, 4, 4}, 1}, {{5, 1, 5, 5, 4}, 2}, {{1, 6, 7, 0, 6}, 0}, {{4, 7, 7, 4, 6}, 1}};
    for (const auto& c : cases) {
        const Bytes crunched = crunchFxe3(input, Settings{c.filter, 0, 2, 2}, c.table);
        const bool rows = std::any_of(c.table.begin(), c.table.end(), fxe3::isPictureCode);
        EXPECT_EQ(crunched[8],
                  c.filter | Settings::secondModelFlag | fxe3::transformsFlag | (rows ? fxe3::rowWidthFlag : 0));
        Bytes decoded;
        ASSERT_NO_THROW(decoded = decodeFxe3(crunched)) << int{c.filter};
        EXPECT_TRUE(decoded == input) << int{c.filter};
    }
    // A table of zeros is not stored: the stream is that of no transforms.
    EXPECT_EQ(crunchFxe3(input, Settings{1, 0, 2, 2}, {0, 0, 0, 0, 0}), crunchFxe3(input, Settings{1, 0, 2, 2}));
    EXPECT_THROW(crunchFxe3(input, Settings{0, 0, 2, 2}, {8}), std::invalid_argument);
    EXPECT_THROW(crunchFxe3(input, Settings{0, 0, 2, 2}, {6}), std::invalid_argument);
    EXPECT_THROW(crunchFxe3(input, Settings{0, 0, 2, 2}, {1, 1, 1, 1, 1, 1}), std::invalid_argument);
}

// The engine's choice pays: smaller than the same settings without
// transforms, and the stream decodes; on tables by far, on ARM code (words
// reversed) by about 1 %.
TEST(Fxe3Transforms, TheEnginesChoicePays) {
    for (const Bytes& input : {smoothTables(), dataFile("tables-arm.gxb")}) {
        const Bytes crunched = crunchFxe3(input);
        ASSERT_NE(crunched[8] & fxe3::transformsFlag, 0);
        const Settings s{static_cast<uint8_t>(crunched[8] & 15), static_cast<uint8_t>(crunched[9] & 7),
                         static_cast<uint8_t>(crunched[9] >> 3 & 3), static_cast<uint8_t>(crunched[9] >> 5)};
        EXPECT_LT(crunched.size() * 10, crunchFxe3(input, s).size() * 9);
        EXPECT_TRUE(decodeFxe3(crunched) == input);
    }
    const Bytes code = dataFile("newlib-libm-arm-gap.gxb");
    const Bytes crunched = crunchFxe3(code);
    // Blocks of 8 KB: the code's words go in reverse order.
    ASSERT_EQ(crunched[8], 1 | Settings::secondModelFlag | fxe3::transformsFlag | fxe3::blockBitsFlag);
    ASSERT_EQ(crunched[10], 13);
    EXPECT_EQ(Bytes(crunched.begin() + 11, crunched.begin() + 14), Bytes(3, fxe3::wordsReversed));
    const Settings s{1, static_cast<uint8_t>(crunched[9] & 7), static_cast<uint8_t>(crunched[9] >> 3 & 3),
                     static_cast<uint8_t>(crunched[9] >> 5)};
    EXPECT_LT(crunched.size() * 1000, crunchFxe3(code, s).size() * 995);
    EXPECT_TRUE(decodeFxe3(crunched) == code);
}

// The engine gives block transforms to programs of up to exactly 8 MB (the
// host decoder's test decodes a crafted stream of that length): the limit's
// edge, and a table for a byte more refused before any crunching.
TEST(Fxe3Transforms, AllowedUpToExactlyEightMegabytes) {
    const uint32_t limit = 8u << 20;
    EXPECT_TRUE(fxe3::transformsAllowed(limit));
    EXPECT_FALSE(fxe3::transformsAllowed(limit + 1));
    const Bytes over(limit + 1, 0);
    std::vector<uint8_t> table(fxe3::transformBlocks(limit + 1, 13), 0);
    table[0] = 1;
    EXPECT_THROW(fxe3::encodeWithTransforms(over.data(), limit + 1, Settings{0, 0, 0, 0}, table,
                                            fxe3::defaultParseOptions(limit + 1), {}, 13),
                 std::invalid_argument);
}

}  // namespace
