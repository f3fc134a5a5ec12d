/*
 * Checks the FXE0 crunched format byte by byte and round-trips crunched data through decodeFxe0.
 * Most tests build a whole stream with crunchInMemory: an 8-byte header, a run of chunks each led
 * by a 16-bit size word, a 0xFFFF end marker and zero padding. streamChunks cuts such a stream
 * back into chunks and expectBytes compares them against patterns with wildcard bytes. The
 * Fxe0Cruncher tests drive the engine directly: start once, then crunch repeatedly until it
 * returns 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "decoders/fxe0_decoder.h"
#include "engines/algorithm_descriptor.h"
#include "engines/fxe0_cruncher.h"
#include "engines/token_list.h"
#include "support/engine_harness.h"
#include "support/memory_streams.h"
#include "support/test_files.h"

namespace {

// -1 can never equal a byte value, so expectBytes uses it to skip that position.
constexpr int insignificant = -1;  // a byte whose value does not matter

// The chunks of the crunched data in stream form (size word minus its own 2 bytes).
std::vector<Bytes> streamChunks(const Bytes& crunched) {
    std::vector<Bytes> chunks;
    // The chunks begin after the 8-byte header: "FXP0" and the input length, little-endian (16129
    // is stored as 01 3F 00 00).
    size_t at = 8;
    for (;;) {
        // The size word is little-endian; at() throws if the stream ends before the end marker.
        const uint32_t word = crunched.at(at) | (crunched.at(at + 1) << 8);
        if (word == 0xFFFF) break;
        // The low 15 bits count the bytes after the word, and bit 15 marks a compressed chunk. For
        // example, the word 0x8002 gives a 4-byte chunk, 02 80 80 41.
        const size_t length = 2 + (word & 0x7FFF);
        // Each chunk keeps its own size word, so the expected patterns start with it.
        chunks.emplace_back(crunched.begin() + static_cast<long>(at),
                            crunched.begin() + static_cast<long>(at + length));
        at += length;
    }
    return chunks;
}

void expectBytes(const Bytes& actual, const std::vector<int>& expected) {
    // ASSERT returns only from this helper, so a size mismatch still lets the calling test go on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != insignificant) {
            EXPECT_EQ(actual[i], expected[i]) << "byte " << i;
        }
    }
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(Fxe0Format, WorkedExamples) {
    {
        SCOPED_TRACE("one byte");
        const Bytes crunched = crunchInMemory(0, {0x41});
        // One byte: size word 0x8002, control byte 0x80 marking one literal, the literal, end
        // marker FF FF, then two zeros that pad 14 bytes to 16.
        expectBytes(crunched, {'F', 'X', 'P', '0', 1, 0, 0, 0, 0x02, 0x80, 0x80, 0x41, 0xFF, 0xFF, 0, 0});
    }
    {
        SCOPED_TRACE("eight literals fill a control byte");
        const Bytes crunched = crunchInMemory(0, {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68});
        // The control byte 0xFF has one set bit per literal. The 12th byte is the next control
        // byte, which holds nothing yet.
        expectBytes(streamChunks(crunched).at(0),
                    {0x0A, 0x80, 0xFF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, insignificant});
        EXPECT_EQ(crunched.size(), 24u) << "8 + 12 + end marker + 2 padding";
    }
    {
        SCOPED_TRACE("\"ab\" 32 times");
        Bytes input;
        for (int i = 0; i < 32; ++i) input.insert(input.end(), {0x61, 0x62});
        const Bytes crunched = crunchInMemory(0, input);
        // 64 bytes: the two literals, then one match at distance 2 for 62 bytes. The class-0 data
        // byte holds the distance minus one (2 gives 0x01), and 0x1E is 62 − 32, the extra length
        // byte.
        expectBytes(streamChunks(crunched).at(0), {0x06, 0x80, 0xD0, 0x61, 0x62, 0x01, insignificant, 0x1E});
        EXPECT_EQ(crunched.size(), 20u) << "8 + 8 + end marker, no padding";
    }
}

// Lengths of 32 and more end in extra bytes that sum to length − 32, with 0xFF meaning another
// byte follows. So 32 gives 00, 286 gives FE (254), and 287 gives FF 00 (255 + 0).
TEST(Fxe0Format, LongLengthBytes) {
    // 300 bytes of distinct pairs, then a copy of their first L bytes that
    // runs to the end of the input: one literal run and one match.
    const Bytes unique = uniquePairBytes(4000);
    const Bytes stretch(unique.begin() + 3000, unique.begin() + 3300);
    struct Case {
        int32_t length;
        Bytes tail;  // the last bytes of the chunk: the length bytes
    };
    for (const Case& c : {Case{32, {0x00}}, Case{286, {0xFE}}, Case{287, {0xFF, 0x00}}}) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        Bytes input = concat({stretch, Bytes(stretch.begin(), stretch.begin() + c.length)});
        EngineHarness harness(0, input);
        auto chunks = harness.allChunks();
        ASSERT_EQ(chunks.size(), 1u);
        ASSERT_EQ(chunks[0].tokens.size(), 2u);
        // The match copies from the start of the 300-byte stretch, so its distance is 300.
        EXPECT_EQ(chunks[0].tokens[1].distanceOrCount, 300);
        EXPECT_EQ(chunks[0].tokens[1].length, c.length);
        const Bytes& chunk = chunks[0].bytes;
        EXPECT_TRUE(std::equal(c.tail.begin(), c.tail.end(), chunk.end() - static_cast<long>(c.tail.size())));
        EXPECT_EQ(decodeFxe0(crunchInMemory(0, input)), input);
    }
}

TEST(Fxe0Format, DistanceClassBoundaries) {
    const Bytes unique = uniquePairBytes(5000);
    {
        SCOPED_TRACE("distance 256: class 0, data byte 0xFF");
        const Bytes stretch(unique.begin() + 3000, unique.begin() + 3256);
        const Bytes input = concat({stretch, Bytes(stretch.begin(), stretch.begin() + 10)});
        const Bytes chunk = streamChunks(crunchInMemory(0, input)).at(0);
        // 256 literals need 32 control bytes, each followed by its 8 literals (32 × 9). Add the
        // 2-byte size word and the 3 trailing bytes.
        ASSERT_EQ(chunk.size(), 2u + 32 * 9 + 3);
        // After 256 literals: control byte 01 001010 (flag, class 0, length 10), data byte, empty place.
        expectBytes(Bytes(chunk.end() - 3, chunk.end()), {0x4A, 0xFF, insignificant});
    }
    {
        SCOPED_TRACE("distance 257: class 1, data byte 0, extra bit 0");
        const Bytes stretch(unique.begin() + 3000, unique.begin() + 3257);
        const Bytes input = concat({stretch, Bytes(stretch.begin(), stretch.begin() + 10)});
        const Bytes chunk = streamChunks(crunchInMemory(0, input)).at(0);
        // One more literal shifts the match into the same control byte as that literal. This adds
        // a fourth trailing byte.
        ASSERT_EQ(chunk.size(), 2u + 32 * 9 + 4);
        // Control byte 1 001 0 001 (literal, flag + class 1, extra bit, length 10 begins), the
        // 257th literal, data byte 0, then the control byte holding 010 of the length.
        expectBytes(Bytes(chunk.end() - 4, chunk.end()), {0x91, stretch[256], 0x00, 0x40});
    }
    {
        SCOPED_TRACE("distance 16128: class 5, data byte 0xFF, extra bits 11111");
        // A 16128-byte stretch and then a 64-byte copy of its start. The copy falls into the
        // second chunk and reaches back into the first.
        const Bytes stretch = uniquePairBytes(16128);
        const Bytes input = concat({stretch, Bytes(stretch.begin(), stretch.begin() + 64)});
        const Bytes crunched = crunchInMemory(0, input);
        auto chunks = streamChunks(crunched);
        ASSERT_EQ(chunks.size(), 2u);
        // The first chunk is the largest a compressed chunk can be: 16128
        // literals, 2016 full control bytes and one empty place.
        EXPECT_EQ(chunks[0].size(), 18147u);
        EXPECT_EQ(chunks[0][0] | (chunks[0][1] << 8), 0x8000 | 18145);
        // The final 0x20 is the length byte for 64 − 32.
        expectBytes(chunks[1], {0x04, 0x80, 0x03, 0xFF, 0xE0, 0x20});
        EXPECT_EQ(decodeFxe0(crunched), input);
    }
}

// Chunk 1 holds 1 + 16127 = 16128 input bytes, so the 16129th byte starts chunk 2. Its size word
// 0x8043 counts 67 bytes: A0, 61, 00, the 63 FF bytes and 1E. The stream ends with FF FF and one
// zero, giving 84 bytes.
TEST(Fxe0Format, RunLongerThanAChunk) {
    const Bytes input(16129, 'a');
    const Bytes crunched = crunchInMemory(0, input);
    // Chunk 1: literal 'a', then a match of distance 1 and length 16127
    // (32 + 63 x 255 + 30); chunk 2: the last 'a' alone.
    const Bytes expected = concat({{'F', 'X', 'P', '0', 0x01, 0x3F, 0x00, 0x00, 0x43, 0x80, 0xA0, 0x61, 0x00},
                                   Bytes(63, 0xFF),
                                   {0x1E, 0x02, 0x80, 0x80, 0x61, 0xFF, 0xFF, 0x00}});
    EXPECT_EQ(crunched, expected);
}

TEST(Fxe0Cruncher, FallsBackToAStoredChunkWhenTheBufferFills) {
    const Bytes input = uniquePairBytes(300);
    Fxe0Cruncher engine(16);
    TokenList tokens(16128);
    MemoryInput reader(input);
    CrunchParameters parameters = parametersFrom(algorithmDescriptors[0], &reader, &tokens);
    parameters.outputCapacity = 100;  // far below what 300 literals need
    engine.start(parameters);
    bool stored = false;
    const int32_t size = engine.crunch(parameters, stored);
    EXPECT_TRUE(stored);
    // 302 is the 2-byte size word plus the 300 input bytes copied unchanged.
    ASSERT_EQ(size, 302);
    // In the engine's buffer the word holds the whole chunk size, 302. In stream form it holds
    // only the bytes that follow, as the 05 00 word in CopiesStoredChunks shows.
    EXPECT_EQ(parameters.outputBuffer[0] | (parameters.outputBuffer[1] << 8), 302) << "bit 15 clear";
    EXPECT_TRUE(std::equal(input.begin(), input.end(), parameters.outputBuffer + 2));
    // Once all input is used, crunch returns 0 and keeps doing so on later calls.
    EXPECT_EQ(engine.crunch(parameters, stored), 0);
    EXPECT_EQ(engine.crunch(parameters, stored), 0) << "and again after the end";
    EXPECT_EQ(engine.outputByteCount(), 302);
    EXPECT_EQ(engine.inputByteCount(), 300);
}

TEST(Fxe0Decoder, CopiesStoredChunks) {
    // A compressed chunk holding 0x41, then a stored chunk: word 5 with bit 15 clear and 5 raw
    // bytes. The header length is 6 = 1 + 5, and three zeros pad 21 bytes to 24.
    const Bytes crunched = {'F',  'X',  'P', '0', 6, 0, 0, 0,    0x02, 0x80, 0x80, 0x41,
                            0x05, 0x00, 1,   2,   3, 4, 5, 0xFF, 0xFF, 0,    0,    0};
    EXPECT_EQ(decodeFxe0(crunched), (Bytes{0x41, 1, 2, 3, 4, 5}));
}

TEST(Fxe0Decoder, RejectsMalformedStreams) {
    const Bytes good = crunchInMemory(0, Bytes(200, 'q'));
    ASSERT_EQ(decodeFxe0(good), Bytes(200, 'q'));
    Bytes badMagic = good;
    badMagic[3] = '2';
    EXPECT_THROW(decodeFxe0(badMagic), std::runtime_error);
    Bytes wrongLength = good;
    // Flipping the low bit of the length field makes it disagree with what the chunks decode to.
    wrongLength[4] ^= 1;
    EXPECT_THROW(decodeFxe0(wrongLength), std::runtime_error);
    // Each prefix that drops more than the last four bytes must throw, including the empty prefix
    // at cut 0.
    for (size_t cut = 0; cut < good.size() - 4; ++cut) {
        EXPECT_THROW(decodeFxe0(Bytes(good.begin(), good.begin() + static_cast<long>(cut))), std::runtime_error)
            << "cut at " << cut;
    }
    // The control byte 0x60 has its top bit clear, so the only chunk opens without a literal
    // before its match.
    Bytes reachesBack = {'F', 'X', 'P', '0', 3, 0, 0, 0, 0x02, 0x80, 0x60, 0x05, 0xFF, 0xFF, 0, 0};
    EXPECT_THROW(decodeFxe0(reachesBack), std::runtime_error);
}

Bytes selfExecutable() {
    // Reads this test's own binary through the Linux /proc filesystem, as input that is neither
    // text nor random.
    std::ifstream in("/proc/self/exe", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Fxe0Cruncher, RoundTrips) {
    struct Input {
        std::string name;
        Bytes bytes;
    };
    Bytes text = dataFile("licenses.txt");
    Bytes mixed =
        concat({dataFile("mixed.bin"), dataFile("newlib-cxx-arm.gxb"), text, dataFile("newlib-libc-thumb.gxb")});
    std::vector<Input> inputs = {
        {"empty", {}},
        {"one byte", {0x00}},
        {"63 bytes", randomBytes(63, 11)},
        {"64 bytes", Bytes(64, 0)},
        {"65 bytes", randomBytes(65, 12)},
        {"text", text},
        {"random", randomBytes(300000, 13)},
        {"arm program", dataFile("newlib-libcm-arm.gxb")},
        {"this test program", selfExecutable()},
        {"a few MB of mixed data", mixed},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        const Bytes crunched = crunchInMemory(0, input.bytes);
        // Every crunched stream is padded to a multiple of 4 bytes, the empty input included.
        EXPECT_EQ(crunched.size() % 4, 0u);
        EXPECT_EQ(decodeFxe0(crunched), input.bytes);
    }
}

}  // namespace
