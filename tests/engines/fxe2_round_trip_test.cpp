// Whole inputs through the FXE2 engine and back through the host decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/fxe2_decoder.h"
#include "engines/algorithm_descriptor.h"
#include "engines/fxe2_cruncher.h"
#include "engines/token_list.h"
#include "streams/freader.h"
#include "streams/open_modes.h"
#include "support/fxe2_stream.h"
#include "support/test_files.h"

namespace {

// Crunches with crunchFxe2, decodes the stream and checks the run's counters. The input count must
// match the input size, and literal plus matched bytes must add up to it. Each chunk size must be
// even and no larger than chunkBufferSize, and the output count must be their sum.
void expectRoundTrip(const std::vector<uint8_t>& input, const std::string& name) {
    const CrunchedRun run = crunchFxe2(input);
    std::vector<uint8_t> decoded;
    // A decoder exception is caught here so the failure names the input.
    ASSERT_NO_THROW(decoded = decodeFxe2(run.data)) << name;
    // EXPECT_TRUE on == reports only the name instead of printing two large byte vectors.
    EXPECT_TRUE(decoded == input) << name << ": decoded bytes differ";
    EXPECT_EQ(run.inputBytes, static_cast<int32_t>(input.size())) << name;
    EXPECT_EQ(run.literalBytes + run.matchedBytes, run.inputBytes) << name;
    int32_t total = 0;
    for (int32_t size : run.chunkSizes) {
        EXPECT_EQ(size % 2, 0) << name;
        EXPECT_LE(size, chunkBufferSize) << name;
        total += size;
    }
    EXPECT_EQ(run.outputBytes, total) << name;
}

TEST(Fxe2RoundTrip, SampleCorpus) {
    for (const char* name : {"licenses.txt", "mixed.bin", "newlib-cxx-arm.gxb", "newlib-libc-thumb.gxb",
                             "newlib-libcm-arm.gxb", "newlib-libm-arm-gap.gxb"}) {
        expectRoundTrip(dataFile(name), name);
    }
}

TEST(Fxe2RoundTrip, ShapedInputs) {
    std::vector<uint8_t> text;
    for (int i = 0; text.size() < 200000; ++i) {
        // i·7919 mod 1000 varies the line numbers, so the lines repeat with different spacing.
        const std::string line = "line " + std::to_string(i * 7919 % 1000) + ": the quick brown fox\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    std::vector<uint8_t> periodic;
    for (int i = 0; i < 100000; ++i) periodic.push_back(static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 251));
    std::vector<uint8_t> randomThenRepeat = randomBytes(40000, 3);
    // The second half repeats the random first half exactly, at distance 40000.
    randomThenRepeat.insert(randomThenRepeat.end(), randomThenRepeat.begin(), randomThenRepeat.begin() + 40000);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } inputs[] = {
        {"63 bytes", std::vector<uint8_t>(63, 'x')},
        {"64 bytes", std::vector<uint8_t>(64, 'x')},
        {"one chunk", randomBytes(32767, 11)},
        {"one chunk and a byte", randomBytes(32768, 12)},
        {"one read block", randomBytes(32767 * 16, 13)},
        {"one read block and a byte", std::vector<uint8_t>(32767 * 16 + 1, 0x42)},
        {"text", text},
        {"periodic", periodic},
        {"repeat at distance 40000", randomThenRepeat},
    };
    for (const auto& input : inputs) expectRoundTrip(input.bytes, input.name);
}

TEST(Fxe2RoundTrip, EqualBytesOverThreeChunksReachBack) {
    // 2 × 32767 + 5000 equal bytes make three chunks of 32767, 32767 and 5000 input bytes. That
    // gives the running totals 32767, 65534 and 70534.
    const std::vector<uint8_t> input(2 * 32767 + 5000, 0x55);
    MemoryInput reader(input);
    TokenList tokens(Fxe2Cruncher::chunkLength);
    std::vector<uint8_t> buffer(chunkBufferSize);
    CrunchParameters parameters = fxe2Parameters(buffer.data(), &reader, &tokens);
    Fxe2Cruncher engine(16);
    engine.start(parameters);
    bool stored = false;
    const int32_t expectedInput[] = {32767, 65534, 70534};
    for (int32_t chunk = 0; chunk < 3; ++chunk) {
        ASSERT_GT(engine.crunch(parameters, stored), 0);
        EXPECT_EQ(engine.inputByteCount(), expectedInput[chunk]);
        ASSERT_GT(tokens.count, 0);
        if (chunk > 0) {
            // The chunk starts with a match into the previous chunk's bytes.
            EXPECT_GT(tokens.items[0].length, 0) << "chunk " << chunk;
        }
    }
    // After the third chunk the input is used up, so crunch returns 0.
    EXPECT_EQ(engine.crunch(parameters, stored), 0);

    const CrunchedRun run = crunchFxe2(input);
    EXPECT_EQ(run.chunkSizes.size(), 3u);
    EXPECT_EQ(decodeFxe2(run.data), input);
}

TEST(Fxe2RoundTrip, ThroughTheFileReader) {
    ScratchDir scratch;
    const std::vector<uint8_t> input = dataFile("newlib-libm-arm-gap.gxb");
    writeFile(scratch.file("in.gxb"), input);
    freader reader(scratch.file("in.gxb").c_str(), openRead);
    TokenList tokens(Fxe2Cruncher::chunkLength);
    std::vector<uint8_t> buffer(chunkBufferSize);
    CrunchParameters parameters = fxe2Parameters(buffer.data(), &reader, &tokens);
    Fxe2Cruncher engine(16);
    engine.start(parameters);

    const uint32_t length = static_cast<uint32_t>(input.size());
    // Builds the stream by hand. The prefix comes first; then, for each chunk, a little-endian
    // word of size − 2 replaces the engine's own first two bytes; then the FF FF end marker and
    // zero padding to a multiple of 4.
    std::vector<uint8_t> data = fxe2DataPrefix(length);
    bool stored = false;
    for (int32_t size; (size = engine.crunch(parameters, stored)) > 0;) {
        // 2u keeps the subtraction unsigned; crunch returned a positive size, so it does not wrap.
        const uint32_t payload = size - 2u;
        data.push_back(static_cast<uint8_t>(payload));
        data.push_back(static_cast<uint8_t>(payload >> 8));
        data.insert(data.end(), buffer.begin() + 2, buffer.begin() + size);
    }
    data.insert(data.end(), {0xFF, 0xFF});
    while (data.size() % 4 != 0) data.push_back(0);
    EXPECT_EQ(decodeFxe2(data), input);
}

}  // namespace
