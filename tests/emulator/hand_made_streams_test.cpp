// Crunched data built by hand, wrapped with the stubs as GXB output: formats
// that pressling's engines never write (stored FXE0 chunks) or fixed byte
// sequences whose decoding is known. Also checks that the emulated handheld
// itself reports a misbehaving program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gxb_wrapping.h"
#include "stub_run.h"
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
    const Bytes program = wrapAsGxb(algorithm, crunched, StubParameters{static_cast<int32_t>(expected.size()), 0, 0, 0, 0});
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
        {"StoredChunks", {storedChunk(ramp), storedChunk({0x99})}, [&] {
             Bytes bytes = ramp;
             bytes.push_back(0x99);
             return bytes;
         }()},
        // A stored chunk, then a match of length 3 at distance 300 reaching
        // back to its start: class 1 (data byte (300 - 257) >> 1 = 21, extra
        // bit 1), bits 0 01 1 11 -> control byte 0x3C.
        {"MatchIntoStoredChunk", {storedChunk(ramp), {0x02, 0x80, 0x3C, 21}}, [&] {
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
Bytes fxe2Chunk(const std::vector<int>& used, int lengthOfUsed, const std::vector<std::pair<uint32_t, int>>& tokenBits) {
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
    const Bytes again = fxe2Chunk({97, 98, 256, 267}, 2, {{3, 2}, {1, 2}, {0, 1}, {2, 2}});
    expectUnpacksTo(2, crunchedData('2', 14, {ab, again}), Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'});
}

// ---------------------------------------------------------------------------
// The machine must catch what a faulty stub would do.

struct MisbehaviourCase {
    const char* name;
    std::vector<uint32_t> code;  // ARM words at 0x0C000000
    const char* expected;        // part of the failure message
};

TEST(EmulatedHandheld, ReportsMisbehaviour) {
    const MisbehaviourCase cases[] = {
        {"OtherSystemCall", {0xEF000012}, "unexpected SWI 0x00000012"},
        {"EndlessLoop", {0xEAFFFFFE}, "runaway"},
        {"UnalignedWordRead", {0xE3A01303 /* mov r1, #0x0C000000 */, 0xE2811003 /* add r1, r1, #3 */,
                               0xE5910000 /* ldr r0, [r1] */}, "unaligned read of 4 bytes"},
        {"WriteOutsideAreas", {0xE3A01303, 0xE5810000 /* str r0, [r1] */}, "outside the allowed areas"},
        {"UnmappedRead", {0xE3A01000 /* mov r1, #0 */, 0xE5910000}, "invalid read"},
        {"ArmV5Instruction", {0xE16F1F10 /* clz r1, r0 */}, "CPU fault"},
        {"TopOfMemoryAskedWrongly", {0xE3A0000B /* mov r0, #11 */, 0xEF00000B /* swi 0x0B */}, "SWI 0x0B with r0"},
    };
    for (const MisbehaviourCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArmMachine machine;
        machine.instructionLimit = 100000;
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
