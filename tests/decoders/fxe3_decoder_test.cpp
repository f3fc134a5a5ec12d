// The host decoder against malformed FXE3 data: every fault is refused with
// a std::runtime_error, and no input makes it read out of bounds or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_model.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

using fxe3::ItemCoder;
using fxe3::Settings;

namespace {

// Expects decodeFxe3 to throw a runtime_error whose text holds `part`.
void expectFault(const Bytes& crunched, const std::string& part) {
    try {
        decodeFxe3(crunched);
        ADD_FAILURE() << "no error, expected one naming \"" << part << "\"";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

// Crunched data of hand-picked items over `data`: `items` codes them with
// the coder, which keeps the state and the repeated distances.
Bytes craft(const Bytes& data, uint32_t length, const std::function<void(ItemCoder&)>& items,
            const Settings& s = Settings{0, 0, 0, 0}) {
    Bytes stream = {s.firstByte(), s.headerByte()};
    ItemCoder coder(s, data.data(), stream);
    items(coder);
    coder.finish();
    appendChecksum(stream, data.data(), length);
    return frameFxe3(stream, length);
}

Bytes smallStream() {
    Bytes input;
    for (int i = 0; i < 200; ++i) input.push_back(static_cast<uint8_t>("abcabd"[i % 6] + (i % 37 == 0)));
    return crunchFxe3(input);
}

}  // namespace

TEST(Fxe3Decoder, CraftedItemsDecode) {
    const Bytes data = {'x', 'y', 'x', 'y', 'x', 'y', 'x'};
    const Bytes crunched = craft(data, 7, [](ItemCoder& c) {
        c.literal(0);
        c.literal(1);
        c.match(2, 1, 4);
        c.shortRep(6);
    });
    EXPECT_EQ(decodeFxe3(crunched), data);
}

TEST(Fxe3Decoder, BadPrefix) {
    Bytes good = smallStream();
    expectFault(Bytes(good.begin(), good.begin() + 9), "shorter");
    Bytes bad = good;
    bad[3] = '2';
    expectFault(bad, "magic");
    bad = good;
    bad[0] = 'f';
    expectFault(bad, "magic");
}

TEST(Fxe3Decoder, BadStreamHeader) {
    const Bytes good = smallStream();
    for (uint8_t filter : {3, 4, 0x83, 0xFF}) {
        Bytes bad = good;
        bad[8] = filter;
        expectFault(bad, "filter");
    }
    // lc 5..7; lp 3; pb 3; lc + lp > 4; the top bit.
    for (uint8_t props : {5, 6, 7, 3 << 3, 3 << 5, 3 | 2 << 3, 4 | 1 << 3, 0x80, 0x80 | 0x12}) {
        Bytes bad = good;
        bad[9] = props;
        expectFault(bad, "stream header byte 1");
    }
}

TEST(Fxe3Decoder, EmptyInputRules) {
    const Bytes empty = {'F', 'X', 'P', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(decodeFxe3(empty).empty());
    expectFault(Bytes(empty.begin(), empty.begin() + 12), "checksum");
    Bytes longer = empty;
    longer.insert(longer.end(), 4, 0);
    expectFault(longer, "padding");
    Bytes nonZero = empty;
    nonZero[15] = 1;
    expectFault(nonZero, "padding");
    Bytes badChecksum = empty;
    badChecksum[10] = 1;
    expectFault(badChecksum, "checksum");
    Bytes settings = empty;
    settings[9] = 0x52;  // lc 2 lp 2 pb 2 is a valid header, even with no data
    EXPECT_TRUE(decodeFxe3(settings).empty());
}

TEST(Fxe3Decoder, TruncationAtEveryLength) {
    const Bytes good = smallStream();
    ASSERT_NO_THROW(decodeFxe3(good));
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_THROW(decodeFxe3(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))), std::runtime_error)
            << n;
    }
}

TEST(Fxe3Decoder, FlippedBytesNeverCrash) {
    const Bytes good = smallStream();
    int refused = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
            Bytes bad = good;
            bad[i] ^= mask;
            try {
                const Bytes out = decodeFxe3(bad);
                EXPECT_LE(out.size(), 0x100000u);
            } catch (const std::runtime_error&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(Fxe3Decoder, FinalCodeNotZero) {
    Bytes input = randomBytes(64, 5);
    input.insert(input.end(), input.begin(), input.end());
    const uint32_t length = static_cast<uint32_t>(input.size());
    Bytes stream = {Settings{}.firstByte(), 0};
    ItemCoder coder(Settings{}, input.data(), stream);
    for (uint32_t pos = 0; pos < 64; ++pos) coder.literal(pos);
    coder.match(64, 63, 64);
    coder.finish();
    Bytes checked = stream;
    appendChecksum(checked, input.data(), length);
    ASSERT_EQ(decodeFxe3(frameFxe3(checked, length)), input);
    // One more in the last byte of the range-coded data leaves every
    // decision as it was and the final code at 1.
    stream.back() = static_cast<uint8_t>(stream.back() + 1);
    ASSERT_NE(stream.back(), 0);
    appendChecksum(stream, input.data(), length);
    expectFault(frameFxe3(stream, length), "final code");
}

TEST(Fxe3Decoder, CodeNotBelowRangeAtStart) {
    const Bytes bad = {'F', 'X', 'P', '3', 1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    expectFault(bad, "first code");
}

TEST(Fxe3Decoder, BadPadding) {
    const Bytes good = smallStream();
    Bytes bad = good;
    bad.insert(bad.end(), 4, 0);
    expectFault(bad, "padding");
    bad = good;
    bad.push_back(0);
    expectFault(bad, "padding");
    // A stream whose coded data ends at a multiple of 4 has no padding; one
    // that ends elsewhere has zero bytes that may not change.
    for (size_t pad = 1; pad <= 3 && good[good.size() - pad] == 0; ++pad) {
        bad = good;
        bad[bad.size() - pad] = 0x01;
        EXPECT_THROW(decodeFxe3(bad), std::runtime_error);
    }
}

TEST(Fxe3Decoder, DistanceBeyondOutput) {
    const Bytes data = {'a', 'b', 'c', 'd', 'e', 'f'};
    // A match 3 bytes back at position 2.
    expectFault(craft(data, 6,
                      [](ItemCoder& c) {
                          c.literal(0);
                          c.literal(1);
                          c.match(2, 2, 4);
                      }),
                "before the start");
    // A short rep at position 0 (rep0 is 0: one byte back).
    expectFault(craft(data, 6, [](ItemCoder& c) { c.shortRep(0); }), "before the start");
    // A rep match at position 0.
    expectFault(craft(data, 6, [](ItemCoder& c) { c.rep(0, 0, 2); }), "before the start");
    // rep1 after a match 1 byte back: rep1 is the initial 0... then rep3 far away.
    expectFault(craft(data, 6,
                      [](ItemCoder& c) {
                          c.literal(0);
                          c.match(1, 0, 2);
                          c.match(3, 1000, 2);
                      }),
                "before the start");
}

TEST(Fxe3Decoder, MatchPastTheLength) {
    const Bytes data(40, 'z');
    expectFault(craft(data, 10,
                      [](ItemCoder& c) {
                          c.literal(0);
                          c.match(1, 0, 20);
                      }),
                "past the length");
    expectFault(craft(data, 10,
                      [](ItemCoder& c) {
                          c.literal(0);
                          c.match(1, 0, 5);
                          c.rep(6, 0, 5);
                      }),
                "past the length");
}

TEST(Fxe3Decoder, DistanceAllOnes) {
    const Bytes data(8, 'q');
    expectFault(craft(data, 8,
                      [](ItemCoder& c) {
                          c.literal(0);
                          c.match(1, 0xFFFFFFFF, 2);
                      }),
                "0xFFFFFFFF");
}

TEST(Fxe3Decoder, HostileLengthWord) {
    // A length of 4 GB - 1 over a stream of a few bytes: the data ends long
    // before, and the decoder has not reserved the claimed length.
    Bytes crunched = smallStream();
    crunched[4] = crunched[5] = crunched[6] = crunched[7] = 0xFF;
    expectFault(crunched, "");
    // Zeros decode as literals of zeros with certainty rising; the data still
    // ends.
    Bytes zeros(1032, 0);
    const uint8_t prefix[] = {'F', 'X', 'P', '3', 0xFF, 0xFF, 0xFF, 0x7F};
    std::copy(std::begin(prefix), std::end(prefix), zeros.begin());
    expectFault(zeros, "ends early");
}

TEST(Fxe3Decoder, EveryHeaderSettingDecodes) {
    // One item stream per setting: the literal tables sized by lc + lp.
    const Bytes data = {'h', 'e', 'l', 'l', 'o', 'h', 'e', 'l', 'l', 'o'};
    for (uint8_t lc = 0; lc <= 4; ++lc) {
        for (uint8_t lp = 0; lp + lc <= 4 && lp <= 2; ++lp) {
            for (uint8_t pb = 0; pb <= 2; ++pb) {
                const Bytes crunched = craft(
                    data, 10,
                    [](ItemCoder& c) {
                        for (uint32_t i = 0; i < 5; ++i) c.literal(i);
                        c.match(5, 4, 5);
                    },
                    Settings{0, lc, lp, pb});
                EXPECT_EQ(decodeFxe3(crunched), data) << int{lc} << int{lp} << int{pb};
            }
        }
    }
}

// The block transform table: its codes, its length, and a flag that the
// length word cannot carry.
TEST(Fxe3Decoder, BadTransformTable) {
    Bytes input(70000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i / 3);
    const Bytes good = crunchFxe3(input, Settings{0, 0, 0, 0}, {1, 2});
    ASSERT_EQ(decodeFxe3(good), input);
    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes bad = good;
        change(bad);
        return bad;
    };
    expectFault(with([](Bytes& b) { b[10] = 8; }), "unknown block transform");
    // A picture block needs the row width, and the width needs one.
    expectFault(with([](Bytes& b) { b[11] = 6; }), "row width flag does not match");
    expectFault(with([](Bytes& b) { b[8] = 0x30; }), "row width flag does not match");
    const Bytes rows = crunchFxe3(input, Settings{0, 0, 0, 0}, {0, 6});
    ASSERT_EQ(Bytes(rows.begin() + 8, rows.begin() + 14), (Bytes{0xB0, 0, 0, 6, 0x40, 0x01}));
    ASSERT_EQ(decodeFxe3(rows), input);
    Bytes firstRow = rows;
    firstRow[10] = 7;
    expectFault(firstRow, "picture block within the first row");
    expectFault(Bytes(rows.begin(), rows.begin() + 13), "data ends in the row width");
    Bytes noWidth = rows;
    noWidth[12] = 0, noWidth[13] = 0;
    expectFault(noWidth, "row width 0");
    expectFault(with([](Bytes& b) { b[10] = 0, b[11] = 0; }), "table without a transform");
    expectFault(with([](Bytes& b) { b[8] = 0x83; }), "unknown filter");
    expectFault(with([](Bytes& b) { b[8] = 0x40; }), "block size without block transforms");
    expectFault(Bytes(good.begin(), good.begin() + 11), "data ends in the block transform table");
    // A transform changes the program, so the checksum no longer matches.
    expectFault(with([](Bytes& b) { b[11] = 3; }), "checksum");
    const Bytes empty = {'F', 'X', 'P', '3', 0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0, 0};
    expectFault(empty, "block transforms for a length of 0");
    const Bytes huge = {'F', 'X', 'P', '3', 1, 0, 0x80, 0, 0x10, 0, 1, 0, 0, 0, 0, 0};
    expectFault(huge, "block transforms for a length of 8388609");
}

// A stream may state smaller blocks (8 KB to 64 KB) in a byte before the
// table: the table then has a code per such block.
TEST(Fxe3Decoder, StatedBlockSize) {
    Bytes input(20000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i < 8192 ? i / 3 : i * i >> 7);
    const Bytes small = crunchFxe3(input, Settings{0, 0, 0, 0}, {1, 0, 2}, 13);
    ASSERT_EQ(Bytes(small.begin() + 8, small.begin() + 14), (Bytes{0xD0, 0, 13, 1, 0, 2}));
    ASSERT_EQ(decodeFxe3(small), input);
    const auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes bad = small;
        change(bad);
        return bad;
    };
    expectFault(with([](Bytes& b) { b[10] = 12; }), "block size of 2 to the 12 bytes");
    expectFault(with([](Bytes& b) { b[10] = 17; }), "block size of 2 to the 17 bytes");
    expectFault(Bytes(small.begin(), small.begin() + 10), "data ends in the block size");
    // 16 stated is the size a stream without the byte has: one block here.
    const uint32_t length = static_cast<uint32_t>(input.size());
    Bytes stream =
        fxe3::encodeWithTransforms(input.data(), length, Settings{0, 0, 0, 0}, {1}, fxe3::defaultParseOptions(length));
    stream[0] |= 0x40;
    stream.insert(stream.begin() + 2, 16);
    const Bytes stated = frameFxe3(stream, length);
    ASSERT_EQ(decodeFxe3(stated), input);
    EXPECT_NE(describeFxe3Choices(small.data(), small.size()).find("blocks of 8 KB: 1 none, 1 delta 1, 1 delta 2"),
              std::string::npos);
    EXPECT_NE(describeFxe3Choices(stated.data(), stated.size()).find("blocks of 64 KB: 1 delta 1"), std::string::npos);
}

// Block transforms are for programs of 1 byte to 8 MB (what the handheld
// holds): a stream of exactly 8 MB with a table decodes, one of a byte more
// is refused. Both are crafted (a literal, then 273-byte rep0 matches over
// zeros, the first of 1024 or 1025 blocks of 8 KB with code 1), so no 8 MB
// crunch is needed; a decoder whose limit moved by a byte would refuse what
// the engine writes for an 8 MB program, or accept what no engine writes.
TEST(Fxe3Decoder, BlockTablesUpToExactlyEightMegabytes) {
    const auto zerosWithTable = [](uint32_t length) {
        const Settings s{0, 0, 0, 0};
        const uint32_t blocks = (length + 8191) >> 13;
        Bytes stream = {static_cast<uint8_t>(s.firstByte() | 0x50), s.headerByte(), 13, 1};
        stream.insert(stream.end(), blocks - 1, 0);
        const Bytes data(length, 0);
        ItemCoder coder(s, data.data(), stream);
        coder.literal(0);
        coder.match(1, 0, 273);
        for (uint32_t pos = 274; pos < length;) {
            const uint32_t len = std::min(273u, length - pos);
            if (len == 1) {
                coder.shortRep(pos);
            } else {
                coder.rep(pos, 0, len);
            }
            pos += len;
        }
        coder.finish();
        appendChecksum(stream, data.data(), length);
        return frameFxe3(stream, length);
    };
    const uint32_t limit = 8u << 20;
    const Bytes atLimit = decodeFxe3(zerosWithTable(limit));
    EXPECT_EQ(atLimit.size(), limit);
    EXPECT_TRUE(std::all_of(atLimit.begin(), atLimit.end(), [](uint8_t b) { return b == 0; }));
    expectFault(zerosWithTable(limit + 1), "block transforms for a length of 8388609");
}
