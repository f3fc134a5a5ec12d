// Crunched data built by hand, wrapped with the stubs as GXB output: formats
// that pressling's engines never write (stored FXE0 chunks), fixed byte
// sequences whose decoding is known, and FXE0 chunks of random items written
// by a small encoder of the format. Also checks that the emulated handheld
// itself reports a misbehaving program.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/emulator/gxb_wrapping.h"
#include "support/emulator/stub_run.h"
#include "support/test_files.h"

namespace {

// Prefix, chunks (each with its stream chunk word already in place), end
// marker and padding.
Bytes crunchedData(char algorithm, uint32_t inputSize, const std::vector<Bytes>& chunks) {
    Bytes data{'F', 'X', 'P', static_cast<uint8_t>(algorithm)};
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(inputSize >> (8 * i)));
    for (const Bytes& chunk : chunks) data.insert(data.end(), chunk.begin(), chunk.end());
    data.push_back(0xFF);
    data.push_back(0xFF);
    while (data.size() % 4 != 0) data.push_back(0);
    return data;
}

void expectUnpacksTo(int algorithm, const Bytes& crunched, const Bytes& expected) {
    const Bytes program =
        wrapAsGxb(algorithm, crunched, StubParameters{static_cast<int32_t>(expected.size()), 0, 0, 0, 0});
    StubRunOptions options;
    options.tightTop = true;
    const UnpackedProgram result = runStubProgram(program, static_cast<uint32_t>(expected.size()), options);
    ASSERT_TRUE(result.run.started) << result.run.failure;
    EXPECT_EQ(result.run.startAddress, result.runAddress);
    EXPECT_EQ(Bytes(result.block.begin() + 4, result.block.end()), expected);
}

Bytes repeated(const Bytes& unit, int times) {
    Bytes bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
    return bytes;
}

// A chunk word (size of what follows) in front of `body`.
Bytes withChunkWord(const Bytes& body) {
    Bytes chunk(body.size() + 2);
    chunk[0] = static_cast<uint8_t>(body.size());
    chunk[1] = static_cast<uint8_t>(body.size() >> 8);
    std::copy(body.begin(), body.end(), chunk.begin() + 2);
    return chunk;
}

Bytes storedChunk(const Bytes& bytes) { return withChunkWord(bytes); }

struct Fxe0Case {
    const char* name;
    std::vector<Bytes> chunks;
    Bytes expected;
};

// Chunks given as in the stream; 0xFF or 0x00 stands in the insignificant
// places, so that their bits would do harm if the stub read them.
TEST(HandMadeFxe0, DecodesKnownChunks) {
    const Bytes ab32 = repeated({0x61, 0x62}, 32);
    const Bytes ramp = [] {
        Bytes bytes;
        for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>(i * 3));
        return bytes;
    }();
    const Fxe0Case cases[] = {
        {"OneLiteral", {{0x02, 0x80, 0x80, 0x41}}, {0x41}},
        {"FullControlByteThenInsignificant",
         {{0x0A, 0x80, 0xFF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0xFF}},
         {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68}},
        {"LongMatchAfterFullControlByte", {{0x06, 0x80, 0xD0, 0x61, 0x62, 0x01, 0xFF, 0x1E}}, ab32},
        // The last chunk ends with unused zero bits (five, or only the last
        // one) and the crunched data needs no padding, so the end marker is
        // the last thing below the top of memory: the stub must see the
        // chunk's end without reading past it.
        {"ZeroBitsEndTheDataWithoutPadding", {{0x04, 0x80, 0xE0, 0x41, 0x42, 0x43}}, {0x41, 0x42, 0x43}},
        {"LastZeroBitEndsTheDataWithoutPadding",
         {{0x08, 0x80, 0xFE, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}},
         {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}},
        {"StoredChunks",
         {storedChunk(ramp), storedChunk({0x99})},
         [&] {
             Bytes bytes = ramp;
             bytes.push_back(0x99);
             return bytes;
         }()},
        // A stored chunk, then a match of length 3 at distance 300 reaching
        // back to its start: class 1 (data byte (300 - 257) >> 1 = 21, extra
        // bit 1), bits 0 01 1 11 -> control byte 0x3C.
        {"MatchIntoStoredChunk",
         {storedChunk(ramp), {0x02, 0x80, 0x3C, 21}},
         [&] {
             Bytes bytes = ramp;
             bytes.insert(bytes.end(), ramp.begin(), ramp.begin() + 3);
             return bytes;
         }()},
    };
    for (const Fxe0Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectUnpacksTo(0, crunchedData('0', static_cast<uint32_t>(c.expected.size()), c.chunks), c.expected);
    }
}

// An FXE0 chunk writer that follows the format's own rules: each item's data
// byte goes out before its code bits, and a new control byte takes its place
// in the stream the moment the previous one is full. Places that receive no
// bits keep a random byte.
class Fxe0ChunkWriter {
public:
    explicit Fxe0ChunkWriter(std::mt19937& random) : random(random) { newControlByte(); }

    void literal(uint8_t byte) {
        body.push_back(byte);
        put(1, 1);
    }
    void match(uint32_t distance, uint32_t length) {
        uint32_t k = 0;
        uint32_t r = distance - 1;
        while (k < 5 && r >= (256u << k)) r -= 256u << k++;
        body.push_back(static_cast<uint8_t>(r >> k));
        if (k < 5)
            put(k + 2, 1);
        else
            put(6, 0);
        if (k > 0) put(k, r & ((1u << k) - 1));
        if (length < 32) {
            const int j = length < 4 ? 1 : length < 8 ? 2 : length < 16 ? 3 : 4;
            put(2 * j, length);
            return;
        }
        put(4, 0);
        uint32_t x = length - 32;
        for (; x >= 255; x -= 255) body.push_back(0xFF);
        body.push_back(static_cast<uint8_t>(x));
    }
    // The chunk as the stream carries it: chunk word (bit 15 set), then the body.
    Bytes chunk() {
        if (bitsFree < 8) body[controlPosition] = static_cast<uint8_t>(accumulator << bitsFree);
        Bytes bytes{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(0x80 | body.size() >> 8)};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }

private:
    void newControlByte() {
        controlPosition = body.size();
        body.push_back(static_cast<uint8_t>(random()));
    }
    void put(uint32_t bits, uint32_t value) {
        accumulator = accumulator << bits | value;
        if (bitsFree > static_cast<int>(bits)) {
            bitsFree -= static_cast<int>(bits);
            return;
        }
        const int e = static_cast<int>(bits) - bitsFree;
        body[controlPosition] = static_cast<uint8_t>(accumulator >> e);
        newControlByte();
        bitsFree = 8 - e;
    }

    std::mt19937& random;
    Bytes body;
    size_t controlPosition = 0;
    int bitsFree = 8;
    uint32_t accumulator = 0;
};

// Many small chunks of random items: every distance class and length code
// starts and ends at every bit position of a control byte, chunks end at
// every position too, and matches reach back into earlier chunks, stored
// ones included.
TEST(HandMadeFxe0, DecodesRandomItemsAtEveryBitPosition) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
        const uint32_t classStarts[] = {1, 257, 769, 1793, 3841, 7937, 16129};
        const uint32_t lengthRanges[][2] = {{2, 3}, {4, 7}, {8, 15}, {16, 31}, {32, 40}, {280, 600}};
        Bytes expected;
        std::vector<Bytes> chunks;
        for (int c = 0; c < 300; ++c) {
            if (below(10) == 0) {
                const Bytes stored = randomBytes(1 + below(20), seed * 1000 + c);
                chunks.push_back(withChunkWord(stored));
                expected.insert(expected.end(), stored.begin(), stored.end());
                continue;
            }
            Fxe0ChunkWriter writer(random);
            const uint32_t items = 1 + below(30);
            for (uint32_t i = 0; i < items; ++i) {
                const uint32_t k = below(6);
                if (below(3) == 0 || expected.size() < classStarts[k]) {
                    const uint8_t byte = static_cast<uint8_t>(random());
                    writer.literal(byte);
                    expected.push_back(byte);
                    continue;
                }
                const uint32_t highest =
                    std::min<uint32_t>(classStarts[k + 1] - 1, static_cast<uint32_t>(expected.size()));
                const uint32_t distance = classStarts[k] + below(highest - classStarts[k] + 1);
                const auto& range = lengthRanges[below(6)];
                const uint32_t length = range[0] + below(range[1] - range[0] + 1);
                writer.match(distance, length);
                for (uint32_t j = 0; j < length; ++j) expected.push_back(expected[expected.size() - distance]);
            }
            chunks.push_back(writer.chunk());
        }
        expectUnpacksTo(0, crunchedData('0', static_cast<uint32_t>(expected.size()), chunks), expected);
    }
}

// FXE2 chunks written bit by bit: 16-bit words, most significant bit first.
class BitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) putBit((value >> i) & 1);
    }
    // The chunk with its size word, padded to whole words.
    Bytes chunk() const {
        Bytes body;
        std::vector<uint8_t> padded = bitList;
        while (padded.size() % 16 != 0) padded.push_back(0);
        for (size_t i = 0; i < padded.size(); i += 16) {
            uint32_t word = 0;
            for (int j = 0; j < 16; ++j) word = word << 1 | padded[i + j];
            body.push_back(static_cast<uint8_t>(word));
            body.push_back(static_cast<uint8_t>(word >> 8));
        }
        return withChunkWord(body);
    }

private:
    void putBit(uint32_t bit) { bitList.push_back(static_cast<uint8_t>(bit)); }
    std::vector<uint8_t> bitList;
};

// A chunk whose length code has the values 0 and `lengthOfUsed`, one bit each
// (codes 0 and 1): the main symbols in `used` get `lengthOfUsed` bits, the
// others none. Then the tokens' bits as (value, count) pairs.
Bytes fxe2Chunk(const std::vector<int>& used, int lengthOfUsed,
                const std::vector<std::pair<uint32_t, int>>& tokenBits) {
    BitWriter writer;
    for (int value = 0; value < 16; ++value) writer.put(value == 0 || value == lengthOfUsed ? 1 : 0, 3);
    for (int symbol = 0; symbol < 377; ++symbol) {
        bool isUsed = false;
        for (int u : used) isUsed = isUsed || u == symbol;
        writer.put(isUsed ? 1 : 0, 1);  // value 0 has code 0, the other value code 1
    }
    for (const auto& [value, bits] : tokenBits) writer.put(value, bits);
    return writer.chunk();
}

TEST(HandMadeFxe2, DecodesKnownChunks) {
    // One byte 0x78: symbols 120 and 256 with codes 0 and 1.
    const Bytes one = fxe2Chunk({120, 256}, 1, {{0, 1}, {1, 1}});
    EXPECT_EQ(one.size(), 56u);
    expectUnpacksTo(2, crunchedData('2', 1, {one}), {0x78});

    // "ab", then length 6 at distance 2 (symbol 267: d = 1, n = 2): four
    // 2-bit codes 00, 01, 10, 11 for 97, 98, 256, 267; length bits 01, distance bit 0.
    const Bytes ab = fxe2Chunk({97, 98, 256, 267}, 2, {{0, 2}, {1, 2}, {3, 2}, {1, 2}, {0, 1}, {2, 2}});
    EXPECT_EQ(ab.size(), 58u);
    // A second chunk of the same code copies from the first: length 6 at distance 2 again.
    // The stream (8 + 58 + 56 + 2 bytes) needs no padding, so with the tight top of
    // memory the end marker ends right at it: the bit reader must not look past it.
    const Bytes again = fxe2Chunk({97, 98, 256, 267}, 2, {{3, 2}, {1, 2}, {0, 1}, {2, 2}});
    EXPECT_EQ(again.size(), 56u);
    expectUnpacksTo(2, crunchedData('2', 14, {ab, again}),
                    Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'});
}

// Canonical codes from code lengths: shorter codes first, then lower symbols.
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0;
    for (int length = 1; length <= 15; ++length) {
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] == length) codes[symbol] = code++;
        }
        code <<= 1;
    }
    return codes;
}

// Codes that leave part of their space free, with lengths missing between
// the used ones and main codes longer than 8 bits: the decode tables must
// not take an unused code for a used one.
TEST(HandMadeFxe2, DecodesCodesWithFreeSpaceAndLongCodes) {
    std::vector<int> mainLengths(377, 0);
    mainLengths['x'] = 1;
    mainLengths[256] = 3;
    mainLengths['y'] = 10;
    mainLengths[260] = 12;  // length class 3 (9 to 16, 3 bits), distance 1
    std::vector<int> lengthLengths(16, 0);
    lengthLengths[0] = 1;
    lengthLengths[1] = 3;
    lengthLengths[3] = 3;
    lengthLengths[10] = 4;
    lengthLengths[12] = 4;
    const std::vector<uint32_t> mainCodes = canonicalCodes(mainLengths);
    const std::vector<uint32_t> lengthCodes = canonicalCodes(lengthLengths);

    BitWriter writer;
    for (int length : lengthLengths) writer.put(static_cast<uint32_t>(length), 3);
    for (int length : mainLengths) writer.put(lengthCodes[length], lengthLengths[length]);
    const auto symbol = [&](int s) { writer.put(mainCodes[s], mainLengths[s]); };
    symbol('x');
    symbol('y');
    symbol(260);
    writer.put(12 - 9, 3);
    symbol('y');
    symbol('x');
    symbol(256);

    Bytes expected{'x', 'y'};
    expected.insert(expected.end(), 12, 'y');
    expected.push_back('y');
    expected.push_back('x');
    expectUnpacksTo(2, crunchedData('2', static_cast<uint32_t>(expected.size()), {writer.chunk()}), expected);
}

// ---------------------------------------------------------------------------
// The machine must catch what a faulty stub would do.

struct MisbehaviourCase {
    const char* name;
    std::vector<uint32_t> code;  // ARM words at 0x0C000000
    const char* expected;        // part of the failure message
    uint32_t readableBytes = 0;  // when not 0, reads only there, from 0x0C000000
};

TEST(EmulatedHandheld, ReportsMisbehaviour) {
    const MisbehaviourCase cases[] = {
        {"OtherSystemCall", {0xEF000012}, "unexpected SWI 0x00000012"},
        {"EndlessLoop", {0xEAFFFFFE}, "runaway"},
        {"UnalignedWordRead",
         {0xE3A01303 /* mov r1, #0x0C000000 */, 0xE2811003 /* add r1, r1, #3 */, 0xE5910000 /* ldr r0, [r1] */},
         "unaligned read of 4 bytes"},
        {"WriteOutsideAreas", {0xE3A01303, 0xE5810000 /* str r0, [r1] */}, "outside the allowed areas"},
        {"UnmappedRead", {0xE3A01000 /* mov r1, #0 */, 0xE5910000}, "invalid read"},
        {"ArmV5Instruction", {0xE16F1F10 /* clz r1, r0 */}, "CPU fault"},
        {"TopOfMemoryAskedWrongly", {0xE3A0000B /* mov r0, #11 */, 0xEF00000B /* swi 0x0B */}, "SWI 0x0B with r0"},
        {"ByteReadJustAboveReadableArea",
         {0xE3A01303, 0xE5D10010 /* ldrb r0, [r1, #16] */},
         "outside the readable areas",
         16},
        {"HalfwordReadAcrossTheEnd",
         {0xE3A01303, 0xE1D100BE /* ldrh r0, [r1, #14] */},
         "outside the readable areas",
         15},
    };
    for (const MisbehaviourCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArmMachine machine;
        machine.instructionLimit = 100000;
        if (c.readableBytes != 0) machine.allowReads({ArmMachine::ramBase, ArmMachine::ramBase + c.readableBytes});
        Bytes program;
        for (uint32_t word : c.code) {
            for (int i = 0; i < 4; ++i) program.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
        machine.write(ArmMachine::ramBase, program);
        const ArmRun run = machine.run(ArmMachine::ramBase);
        EXPECT_FALSE(run.started);
        EXPECT_NE(run.failure.find(c.expected), std::string::npos) << run.failure;
    }
}

}  // namespace
