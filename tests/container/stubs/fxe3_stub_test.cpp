// The FXE3 stub on the emulated handheld. The program part is built here
// without the driver: stub, framed FXE3 stream from the engine (or from items
// chosen by the test and coded with the engine's item coder), parameter words
// from finishFxe3Decruncher. Every run must hand exactly the input to SWI
// 0x05, touching only the output block, the working area behind it, the
// moved data and 268 bytes of stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "container/stub_images.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_items.h"
#include "support/emulator/gxb_wrapping.h"
#include "support/emulator/stub_run.h"
#include "support/fxe3_stream.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

constexpr uint32_t fastFrequency = 132000000;
constexpr uint32_t fastSetting = 0x24001;

uint32_t wordAt(const Bytes& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

struct Fxe3Program {
    Bytes program;
    uint32_t runAddress;
};

// The program part for `input` coded as `stream`; `gapAddress` 0 runs it
// right behind the stub.
Fxe3Program programFor(const Bytes& input, const Bytes& stream, uint32_t gapAddress = 0, bool fast = false) {
    const StubParameters parameters{static_cast<int32_t>(input.size()), 0, static_cast<int32_t>(gapAddress),
                                    fast ? fastFrequency : 0u, fast ? fastSetting : 0u};
    Fxe3Program result;
    result.program = wrapAsGxb(3, frameFxe3(stream, static_cast<uint32_t>(input.size())), parameters);
    result.runAddress = wordAt(result.program, 52);
    return result;
}

void expectUnpacks(const Fxe3Program& built, const Bytes& input, bool fast = false,
                   const StubRunOptions& options = {}) {
    const UnpackedProgram result = runStubProgram(built.program, static_cast<uint32_t>(input.size()), options);
    expectUnpackedExactly(result, input, built.runAddress, fast);
}

StubRunOptions top(uint32_t address, uint32_t junkSeed = 0x9E3779B9u) {
    StubRunOptions options;
    options.memoryTop = address;
    options.junkSeed = junkSeed;
    return options;
}

StubRunOptions tightTop(uint32_t junkSeed = 0x9E3779B9u) {
    StubRunOptions options;
    options.tightTop = true;
    options.junkSeed = junkSeed;
    return options;
}

fxe3::Settings settings(uint8_t filter, uint8_t lc, uint8_t lp, uint8_t pb) { return {filter, lc, lp, pb}; }

std::string settingsName(const fxe3::Settings& s) {
    return "filter" + std::to_string(s.filter) + "_lc" + std::to_string(s.lc) + "_lp" + std::to_string(s.lp) + "_pb" +
           std::to_string(s.pb);
}

// ---------------------------------------------------------------------------
// The sample programs with the engine's own choice, and forced to each filter.

struct CorpusCase {
    const char* file;
    int filter;  // -1: the engine's choice
    StubRunOptions top;
};

class Fxe3Corpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(Fxe3Corpus, UnpacksToExactlyTheInput) {
    const CorpusCase& c = GetParam();
    const Bytes input = dataFile(c.file);
    const uint32_t length = static_cast<uint32_t>(input.size());
    const Bytes stream = c.filter < 0 ? encodeFxe3(input.data(), length)
                                      : fxe3::encodeWithSettings(input.data(), length,
                                                                 settings(static_cast<uint8_t>(c.filter), 3, 0, 2));
    // A program with a gap runs at its data start, the others right behind the stub.
    const uint32_t dataStart = wordAt(input, 12);
    const uint32_t gap = dataStart != wordAt(input, 8) ? dataStart : 0;
    const Fxe3Program built = programFor(input, stream, gap);
    if (gap != 0) {
        EXPECT_EQ(built.runAddress, gap);
    }
    expectUnpacks(built, input, false, c.top);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Fxe3Corpus,
                         testing::Values(CorpusCase{"newlib-libcm-arm.gxb", -1, top(0x0C7F0000)},
                                         CorpusCase{"newlib-libc-thumb.gxb", -1, tightTop()},
                                         CorpusCase{"newlib-libm-arm-gap.gxb", -1, top(0x0C7E1233)},
                                         CorpusCase{"newlib-cxx-arm.gxb", -1, tightTop()},
                                         CorpusCase{"assets-game-arm.gxb", -1, top(0x0C7EFFFD, 4)},
                                         CorpusCase{"tables-arm.gxb", -1, tightTop(3)},
                                         CorpusCase{"newlib-libm-arm-gap.gxb", 0, tightTop(5)},
                                         CorpusCase{"newlib-libm-arm-gap.gxb", 1, top(0x0C7FF002, 6)},
                                         CorpusCase{"newlib-libc-thumb.gxb", 0, top(0x0C7F0000, 7)},
                                         CorpusCase{"newlib-libc-thumb.gxb", 1, tightTop(8)},
                                         CorpusCase{"newlib-libc-thumb.gxb", 2, top(0x0C7E1231, 9)},
                                         CorpusCase{"newlib-libcm-arm.gxb", 2, tightTop(10)}),
                         [](const testing::TestParamInfo<CorpusCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name +
                                    (info.param.filter < 0 ? "_chosen" : "_filter" + std::to_string(info.param.filter));
                         });

// ---------------------------------------------------------------------------
// Small and unusual inputs under several settings, with and without the
// clock call, with the top of memory normal, unaligned and tight.

struct InputCase {
    const char* name;
    Bytes bytes;
};

std::vector<InputCase> unusualInputs() {
    Bytes ramp;
    for (int i = 0; i < 30000; ++i) ramp.push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));
    Bytes branches;  // ARM BL words and Thumb BL pairs at every offset modulo 4
    for (uint32_t i = 0; i < 6000; ++i) {
        const uint32_t word = i % 3 == 0 ? 0xEB000000 | (i * 977) : i % 3 == 1 ? 0xF800F000 | (i * 0x10003) : i;
        for (int b = 0; b < 4; ++b) branches.push_back(static_cast<uint8_t>(word >> (8 * b)));
        if (i % 7 == 0) branches.push_back(static_cast<uint8_t>(i));
    }
    const Bytes mixed = dataFile("mixed.bin");
    return {
        {"Empty", {}},
        {"OneByte", {0x78}},
        {"ThreeBytes", {0xEB, 0x00, 0xF0}},
        {"FewBytes", {1, 2, 3, 1, 2, 3, 1}},
        {"Random", randomBytes(20000, 7)},
        {"OneByteRun", Bytes(70000, 0xA5)},
        {"Ramp", ramp},
        {"Branches", branches},
        {"Text", dataFile("licenses.txt")},
        {"Mixed", Bytes(mixed.begin(), mixed.begin() + 60000)},
    };
}

struct SettingsCase {
    fxe3::Settings settings;
    bool fast;
};

class Fxe3Inputs : public testing::TestWithParam<SettingsCase> {};

TEST_P(Fxe3Inputs, UnpackToExactlyTheInput) {
    const SettingsCase& c = GetParam();
    uint32_t seed = c.settings.lc * 16 + c.settings.lp * 4 + c.settings.pb;
    for (const InputCase& input : unusualInputs()) {
        SCOPED_TRACE(input.name);
        const uint32_t length = static_cast<uint32_t>(input.bytes.size());
        const Bytes stream = fxe3::encodeWithSettings(input.bytes.data(), length, c.settings);
        const Fxe3Program built = programFor(input.bytes, stream, 0, c.fast);
        ++seed;
        const StubRunOptions options =
            seed % 3 == 0 ? tightTop(seed) : top(seed % 3 == 1 ? 0x0C7F0000 : 0x0C7E0003, seed);
        expectUnpacks(built, input.bytes, c.fast, options);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Fxe3Inputs,
    testing::Values(SettingsCase{settings(0, 0, 0, 0), false}, SettingsCase{settings(1, 3, 0, 2), true},
                    SettingsCase{settings(2, 1, 2, 1), false}, SettingsCase{settings(1, 4, 0, 0), false},
                    SettingsCase{settings(2, 2, 2, 2), true}, SettingsCase{settings(0, 0, 2, 2), false}),
    [](const testing::TestParamInfo<SettingsCase>& info) {
        return settingsName(info.param.settings) + (info.param.fast ? "_Fast" : "");
    });

// The empty input's crunched data is exactly the 12 bytes of the format
// description, and with a tight top the stub must not read a code word
// behind them.
TEST(Fxe3Empty, SixteenBytesUnpackToTheLengthWordAlone) {
    const Bytes stream = encodeFxe3(nullptr, 0);
    ASSERT_EQ(frameFxe3(stream, 0), (Bytes{'F', 'X', 'P', '3', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}));
    expectUnpacks(programFor({}, stream), {}, false, tightTop());
}

// A program whose data section starts at an odd address behind a gap: the
// block, and so the filter offsets, start there, and the working area
// starts at the next multiple of 4 behind the block.
TEST(Fxe3Gap, UnpacksAtAnOddDataStart) {
    for (const uint32_t dataStart : {0x0C030001u, 0x0C030002u, 0x0C030003u}) {
        Bytes input;
        for (uint32_t i = 0; i < 3000; ++i) {
            const uint32_t word = i % 2 == 0 ? 0xEB000100 + i : 0xF800F000 | (i << 16) | i;
            for (int b = 0; b < 4; ++b) input.push_back(static_cast<uint8_t>(word >> (8 * b)));
        }
        for (uint8_t filter = 0; filter <= 2; ++filter) {
            for (const uint32_t extra : {0u, 1u, 2u, 3u}) {
                SCOPED_TRACE(std::to_string(dataStart) + " filter " + std::to_string(filter) + " extra " +
                             std::to_string(extra));
                Bytes bytes = input;
                bytes.resize(input.size() + extra, 0xEB);
                const Bytes stream = fxe3::encodeWithSettings(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                              settings(filter, 3, 0, 2));
                const Fxe3Program built = programFor(bytes, stream, dataStart);
                ASSERT_EQ(built.runAddress, dataStart);
                expectUnpacks(built, bytes, false, extra % 2 == 0 ? tightTop(extra) : top(0x0C7F0001, extra));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Block transforms: every code in blocks of every place, with each filter,
// in programs down to a single byte (whose first bytes have no byte a
// distance before them), behind a gap at an odd address, and the engine's
// own choice on data that wants them.

TEST(Fxe3Transforms, UnpackToExactlyTheInput) {
    const Bytes tables = smoothTables();
    const Bytes mixed = dataFile("mixed.bin");
    const struct {
        const char* name;
        Bytes input;
        fxe3::Settings settings;
        std::vector<uint8_t> table;  // empty: the engine's choice
        uint32_t gap;
        bool fast;
        uint32_t blockBits = 16;
    } cases[] = {
        {"Tables1230", tables, settings(1, 0, 2, 2), {1, 2, 3, 0, 1}, 0, false},
        {"Tables8KBlocks", tables, settings(1, 0, 2, 2), everyCode(tables.size(), 13), 0, false, 13},
        {"Tables16KBlocksRows", tables, settings(0, 1, 1, 1), everyCode(tables.size(), 14), 0x0C030002, true, 14},
        {"TablesStated64K", tables, settings(2, 1, 1, 0), {3, 3, 2, 1, 2}, 0, false, 16},
        {"Tables3321", tables, settings(2, 1, 1, 0), {3, 3, 2, 1, 2}, 0, true},
        {"TablesLastOnly", tables, settings(0, 3, 0, 2), {0, 0, 0, 0, 3}, 0x0C030001, false},
        {"TablesWordOrders", tables, settings(1, 0, 2, 2), {4, 5, 1, 4, 4}, 0, false},
        {"TablesHalfwordOrder", tables, settings(2, 2, 1, 1), {5, 5, 5, 2, 5}, 0x0C030002, false},
        {"TablesPictures", tables, settings(0, 1, 1, 1), {4, 6, 7, 3, 6}, 0x0C030003, true},
        {"OneByte", {0x78}, settings(0, 0, 0, 0), {1}, 0, false},
        {"OneByteWords", {0x78}, settings(0, 0, 0, 0), {4}, 0, false},
        {"ThreeBytes", {0xEB, 0x00, 0xF0}, settings(1, 0, 0, 0), {3}, 0, false},
        {"ThreeBytesHalfwords", {0xEB, 0x00, 0xF0}, settings(2, 0, 0, 0), {5}, 0, false},
        {"FiveBytes", {9, 7, 5, 3, 1}, settings(0, 0, 0, 0), {2}, 0x0C030003, false},
        {"SevenBytesWords", {0, 0, 0, 0xEB, 1, 2, 3}, settings(1, 0, 0, 0), {4}, 0x0C030001, false},
        {"TablesChosen", tables, settings(0, 0, 0, 0), {}, 0, false},
        {"MixedChosen", mixed, settings(0, 0, 0, 0), {}, 0, false},
        {"ThumbChosen", dataFile("newlib-libc-thumb.gxb"), settings(0, 0, 0, 0), {}, 0, true},
    };
    uint32_t seed = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.input.size());
        const Bytes stream = c.table.empty()
                                 ? encodeFxe3(c.input.data(), length)
                                 : fxe3::encodeWithTransforms(c.input.data(), length, c.settings, c.table,
                                                              fxe3::defaultParseOptions(length), {}, c.blockBits);
        ASSERT_NE(stream[0] & fxe3::transformsFlag, 0);
        ++seed;
        expectUnpacks(programFor(c.input, stream, c.gap, c.fast), c.input, c.fast,
                      seed % 2 == 0 ? tightTop(seed) : top(0x0C7F0001, seed));
    }
}

// ---------------------------------------------------------------------------
// A branch in the program's last word: the first 24 KB of an ARM (Thumb)
// sample program as a GXB image of its own, ending in an ARM BL (a Thumb BL
// pair), through the whole command line: crunched with -A 3, tested with
// -T, unpacked with -u and run on the handheld. The filter and the word
// order must reach the last word on every side, or one of them differs.

TEST(Fxe3LastWord, BranchInTheLastWordSurvivesEveryStep) {
    const struct {
        const char* source;
        uint32_t lastWord;
        uint8_t filter;
    } cases[] = {{"newlib-libcm-arm.gxb", 0xEB000000, 1},
                 {"newlib-libcm-arm.gxb", 0xEBFFFFF0, 1},
                 {"newlib-libc-thumb.gxb", 0xF800F000, 2},
                 {"newlib-libc-thumb.gxb", 0xFFFFF7FF, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.lastWord));
        const uint32_t length = 24 * 1024;
        const Bytes source = dataFile(c.source);
        Bytes input(source.begin(), source.begin() + length);
        const auto put = [&](size_t at, uint32_t word) {
            for (int b = 0; b < 4; ++b) input[at + b] = static_cast<uint8_t>(word >> (8 * b));
        };
        for (size_t at = 8; at <= 24; at += 4) put(at, 0x0C000000 + length);
        put(length - 4, c.lastWord);

        ScratchDir dir;
        writeFile(dir.file("in.gxb"), input);
        const ProgramRun crunch = runPressling({"-A", "3", dir.file("in.gxb"), dir.file("out.fxe")});
        ASSERT_EQ(crunch.status, 0) << crunch.errors;
        const Bytes file = readFile(dir.file("out.fxe"));
        const Bytes program = programPart(file, true);
        const size_t stream = static_cast<size_t>(fxe3StubLength) + 8;
        ASSERT_EQ(program[stream] & 15, c.filter) << "the engine should take the filter";

        const ProgramRun test = runPressling({"-T", dir.file("out.fxe")});
        EXPECT_EQ(test.status, 0) << test.output;
        const ProgramRun unpack = runPressling({"-u", dir.file("out.fxe"), dir.file("back.gxb")});
        ASSERT_EQ(unpack.status, 0) << unpack.errors;
        EXPECT_TRUE(readFile(dir.file("back.gxb")) == input);
        expectUnpacks({program, wordAt(program, 52)}, input);
    }
}

// ---------------------------------------------------------------------------
// Items chosen by the test, coded with the engine's item coder: every kind of
// item, distances from every slot up to a few hundred kilobytes, lengths from
// every length coder, under every setting the format allows.

struct ItemStream {
    Bytes output;
    Bytes stream;
};

ItemStream randomItems(const fxe3::Settings& s, uint32_t seed, uint32_t targetSize) {
    std::mt19937 random(seed);
    const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    std::vector<fxe3::Item> items;
    Bytes out;
    uint32_t reps[4] = {0, 0, 0, 0};
    const auto copy = [&](uint32_t dist, uint32_t len) {
        for (uint32_t i = 0; i < len; ++i) out.push_back(out[out.size() - dist - 1]);
    };
    while (out.size() < targetSize) {
        const uint32_t pos = static_cast<uint32_t>(out.size());
        const uint32_t left = targetSize - pos;
        const uint32_t kind = below(10);
        const uint32_t lengthClass = below(8);
        uint32_t len = lengthClass < 4 ? 2 + below(8) : lengthClass < 7 ? 10 + below(8) : 18 + below(256);
        len = std::min(len, left);
        bool repOk = true;
        for (uint32_t r : reps) repOk = repOk && r < pos;
        if (pos == 0 || kind < 3 || len < 2) {
            // a literal, often one that a matched literal would predict
            const uint8_t byte = pos > reps[0] && below(2) == 0
                                     ? static_cast<uint8_t>(out[pos - reps[0] - 1] ^ (1u << below(8)))
                                     : static_cast<uint8_t>(random());
            out.push_back(byte);
            items.push_back({fxe3::Item::literal, 0, 1, 0});
        } else if (kind < 6 || !repOk) {
            // a new distance from a random slot, no further back than pos
            const uint32_t topBit = below(32 - __builtin_clz(pos));
            uint32_t dist = topBit == 0 ? below(2) : (1u << topBit) | (random() & ((1u << topBit) - 1));
            dist = std::min(dist, pos - 1);
            items.push_back({fxe3::Item::match, 0, static_cast<uint16_t>(len), dist});
            reps[3] = reps[2];
            reps[2] = reps[1];
            reps[1] = reps[0];
            reps[0] = dist;
            copy(dist, len);
        } else if (kind == 6) {
            items.push_back({fxe3::Item::shortRep, 0, 1, 0});
            copy(reps[0], 1);
        } else {
            const uint32_t index = below(4);
            const uint32_t dist = reps[index];
            for (uint32_t i = index; i > 0; --i) reps[i] = reps[i - 1];
            reps[0] = dist;
            items.push_back({fxe3::Item::rep, static_cast<uint8_t>(index), static_cast<uint16_t>(len), 0});
            copy(dist, len);
        }
    }
    ItemStream result;
    result.output = out;
    result.stream = {s.firstByte(), s.headerByte()};
    fxe3::ItemCoder coder(s, out.data(), result.stream);
    fxe3::codeItems(coder, items);
    coder.finish();
    return result;
}

TEST(Fxe3Items, EveryKindOfItemUnderEverySetting) {
    uint32_t seed = 1;
    for (uint8_t lc = 0; lc <= 4; ++lc) {
        for (uint8_t lp = 0; lp <= 2 && lc + lp <= 4; ++lp) {
            for (uint8_t pb = 0; pb <= 2; ++pb) {
                const fxe3::Settings s = settings(0, lc, lp, pb);
                SCOPED_TRACE(settingsName(s));
                ++seed;
                const ItemStream items = randomItems(s, seed, seed % 5 == 0 ? 300000 : 9000 + seed * 97);
                expectUnpacks(programFor(items.output, items.stream), items.output, false,
                              seed % 2 == 0 ? tightTop(seed) : top(0x0C7F0002, seed));
            }
        }
    }
}

}  // namespace
