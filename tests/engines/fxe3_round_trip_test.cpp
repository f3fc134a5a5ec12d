// Whole inputs through the FXE3 engine and back through the host decoder:
// the engine's own choice, and every filter and setting forced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/branch_filters.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

using fxe3::Settings;

namespace {

// Crunches with the settings the engine picks itself, requires the framed output to be a whole
// number of 4-byte words, and decodes it. ASSERT_NO_THROW leaves this helper on a throwing decode,
// so only this input's comparison is skipped and the caller's loop goes on.
void expectRoundTrip(const Bytes& input, const std::string& name) {
    const Bytes crunched = crunchFxe3(input);
    EXPECT_EQ(crunched.size() % 4, 0u) << name;
    Bytes decoded;
    ASSERT_NO_THROW(decoded = decodeFxe3(crunched)) << name;
    // Compared with == under EXPECT_TRUE so that a mismatch reports only the input's name, instead
    // of printing both byte vectors, which reach 300000 bytes for the longest input.
    EXPECT_TRUE(decoded == input) << name << ": decoded bytes differ";
}

// The settings are forced on the engine, and the two header bytes that carry them must come back
// as firstByte() and headerByte() before the stream is decoded.
void expectRoundTrip(const Bytes& input, const Settings& s, const std::string& name) {
    const Bytes crunched = crunchFxe3(input, s);
    // Fatal, so that bytes 8 and 9 below are read only from a stream long enough to hold them.
    ASSERT_GE(crunched.size(), 12u);
    EXPECT_EQ(crunched[8], s.firstByte()) << name;
    EXPECT_EQ(crunched[9], s.headerByte()) << name;
    Bytes decoded;
    // int{} widens each uint8_t field so it prints as a number; streamed as a uint8_t it would
    // print as a character.
    ASSERT_NO_THROW(decoded = decodeFxe3(crunched))
        << name << " filter " << int{s.filter} << " lc " << int{s.lc} << " lp " << int{s.lp} << " pb " << int{s.pb};
    EXPECT_TRUE(decoded == input) << name << ": decoded bytes differ, filter " << int{s.filter} << " lc " << int{s.lc}
                                  << " lp " << int{s.lp} << " pb " << int{s.pb};
}

// A small ARM-like program: instruction words with many BLs, some repeated.
Bytes armLike(size_t words, uint32_t seed) {
    // Only the first two of each word's four noise bytes are used, so r lies in 0..65535, and r %
    // 5 picks the kind of word: about one word in five is a BL.
    const Bytes noise = randomBytes(words * 4, seed);
    Bytes out;
    for (size_t i = 0; i < words; ++i) {
        const uint32_t r = noise[4 * i] | (uint32_t{noise[4 * i + 1]} << 8);
        uint32_t w;
        if (r % 5 == 0) {
            // The field is the target minus the word index i, modulo 2^24, so once the ARM filter
            // adds i back it reads 0x1000 + r % 64. For i = 5 and r = 10 the field is 0x1005 and
            // becomes 0x100A, so the filtered BLs draw on just 64 values.
            w = 0xEB000000 | ((0x1000 - static_cast<uint32_t>(i) + r % 64) & 0xFFFFFF);  // BL to one of 64 targets
        } else if (r % 5 == 1) {
            w = 0xE59F0000 | (r & 0xFFF);
        } else {
            // << binds tighter than |, so this fills two 4-bit fields under a fixed upper pattern:
            // bits 12-15 from r % 16 and bits 0-3 from bits 8-11 of r.
            w = 0xE1A00000 | (r % 16) << 12 | (r >> 8) % 16;
        }
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
    }
    return out;
}

}  // namespace

// Four magic bytes, a 4-byte length of zero, 0x80 at byte 8, then zeros: 16 bytes in all, which
// decode to nothing.
TEST(Fxe3RoundTrip, EmptyInputIsSixteenBytes) {
    const Bytes crunched = crunchFxe3(Bytes{});
    const Bytes expected = {'F', 'X', 'P', '3', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(crunched, expected);
    EXPECT_TRUE(decodeFxe3(crunched).empty());
}

TEST(Fxe3RoundTrip, SmallAndShapedInputs) {
    Bytes text;
    // i * 7919 % 1000 repeats with period 1000 in i (i = 1 gives 919, i = 2 gives 838). About 3300
    // lines of some 30 bytes reach 100000, so each line recurs roughly three times, far apart.
    for (int i = 0; text.size() < 100000; ++i) {
        const std::string line = "line " + std::to_string(i * 7919 % 1000) + ": the quick brown fox\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    Bytes randomThenRepeat = randomBytes(40000, 3);
    randomThenRepeat.insert(randomThenRepeat.end(), randomThenRepeat.begin(), randomThenRepeat.begin() + 40000);
    Bytes runs;
    // Forty runs of 1, 98, 195 … 3784 bytes, 75700 in all, with values cycling through 0, 1, 2 so
    // that neighbouring runs differ.
    for (int i = 0; i < 40; ++i) runs.insert(runs.end(), static_cast<size_t>(1 + i * 97), static_cast<uint8_t>(i % 3));

    const struct {
        const char* name;
        Bytes bytes;
    } inputs[] = {
        {"1 byte", Bytes{0x42}},
        {"2 bytes", Bytes{0x00, 0x00}},
        {"3 equal bytes", Bytes(3, 0xFF)},
        {"tiny", Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'c', 'a', 'b', 'a', 'b'}},
        {"random 1000", randomBytes(1000, 1)},
        {"random 100000", randomBytes(100000, 2)},
        {"one long run", Bytes(300000, 0x55)},
        {"runs of growing length", runs},
        {"text", text},
        {"repeat at distance 40000", randomThenRepeat},
        {"ARM-like", armLike(20000, 4)},
    };
    for (const auto& input : inputs) expectRoundTrip(input.bytes, input.name);
}

TEST(Fxe3RoundTrip, SampleFiles) {
    // The large program once, in the next test.
    for (const char* name :
         {"licenses.txt", "mixed.bin", "newlib-libc-thumb.gxb", "newlib-libcm-arm.gxb", "newlib-libm-arm-gap.gxb"}) {
        expectRoundTrip(dataFile(name), name);
    }
}

// Calls encodeFxe3 directly so its progress callback can be watched, then frames the bare stream
// with the length so that the host decoder can read it.
TEST(Fxe3RoundTrip, LargeProgramAndProgress) {
    Bytes input = dataFile("newlib-cxx-arm.gxb");
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
    // Unoptimised and sanitised builds take its first 512 KB, which still
    // reach every part of the engine, in seconds rather than a minute.
    input.resize(512 * 1024);
#endif
    const uint32_t length = static_cast<uint32_t>(input.size());
    std::vector<uint32_t> reports;
    const Bytes stream = encodeFxe3(input.data(), length, [&](uint32_t done) { reports.push_back(done); });
    const Bytes decoded = decodeFxe3(frameFxe3(stream, length));
    EXPECT_TRUE(decoded == input);
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1], reports[i]);
    EXPECT_LE(reports.back(), length);
    // At least one report for every two 64 KB stretches: for the 512 KB slice that is 524288 /
    // 65536 / 2 = 4 reports.
    EXPECT_GE(reports.size(), size_t{length} / 65536 / 2);
    // A program with this many BLs is crunched with the ARM filter (and,
    // as code, with its words reversed).
    EXPECT_EQ(stream[0] & 15, 1);
}

// Forces each filter value, 0 to 2, on each input, including filters that do not fit the data,
// with two opposite context settings: lc 0, lp 2, pb 2 and lc 3, lp 0, pb 0.
TEST(Fxe3RoundTrip, EveryFilterForced) {
    const Bytes thumb = dataFile("newlib-libc-thumb.gxb");
    const Bytes programSlice(thumb.begin(), thumb.begin() + 60000);
    const Bytes arm = armLike(15000, 7);
    const Bytes noise = randomBytes(20000, 8);
    for (uint8_t filter = 0; filter <= 2; ++filter) {
        for (const auto& [name, bytes] : {std::pair<const char*, const Bytes&>{"thumb slice", programSlice},
                                          {"ARM-like", arm},
                                          {"random", noise}}) {
            expectRoundTrip(bytes, Settings{filter, 0, 2, 2}, name);
            expectRoundTrip(bytes, Settings{filter, 3, 0, 0}, name);
        }
    }
}

// Runs every lc and lp with lc + lp ≤ 4 (12 pairs) times three pb values, 36 round trips in all,
// each with the ARM filter, over ARM-like words followed by text.
TEST(Fxe3RoundTrip, EverySettingForced) {
    Bytes input = armLike(2000, 9);
    const Bytes text = dataFile("licenses.txt");
    input.insert(input.end(), text.begin(), text.begin() + 8000);
    for (uint8_t lc = 0; lc <= 4; ++lc) {
        for (uint8_t lp = 0; lp <= 2; ++lp) {
            if (lc + lp > 4) continue;
            for (uint8_t pb = 0; pb <= 2; ++pb) expectRoundTrip(input, Settings{1, lc, lp, pb}, "mixed slice");
        }
    }
}

// Each call breaks exactly one rule: filter 3, lc + lp = 5, and pb 3.
TEST(Fxe3RoundTrip, BadSettingsAreRefused) {
    const Bytes input = {1, 2, 3};
    EXPECT_THROW(fxe3::encodeWithSettings(input.data(), 3, Settings{3, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(fxe3::encodeWithSettings(input.data(), 3, Settings{0, 3, 2, 0}), std::invalid_argument);
    EXPECT_THROW(fxe3::encodeWithSettings(input.data(), 3, Settings{0, 0, 0, 3}), std::invalid_argument);
}

// The filter follows the content: 2 for the Thumb library, 1 for the ARM one, 0 for text.
TEST(Fxe3RoundTrip, FilterChoiceFollowsTheCode) {
    const Bytes thumb = dataFile("newlib-libc-thumb.gxb");
    EXPECT_EQ(fxe3::chooseSettings(thumb.data(), static_cast<uint32_t>(thumb.size())).filter, 2);
    const Bytes arm = dataFile("newlib-libm-arm-gap.gxb");
    EXPECT_EQ(fxe3::chooseSettings(arm.data(), static_cast<uint32_t>(arm.size())).filter, 1);
    const Bytes text = dataFile("licenses.txt");
    EXPECT_EQ(fxe3::chooseSettings(text.data(), static_cast<uint32_t>(text.size())).filter, 0);
}
