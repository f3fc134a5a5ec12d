// The stub images and the container operations that write and finish
// them: header words, the 76-byte patch, the oversize warning, and the
// committed images against their assembly sources.
#include <gtest/gtest.h>

#include <string>

#include "container/decruncher_stubs.h"
#include "container/stub_images.h"
#include "streams/crc32.h"
#include "support/byte_sink.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

// Links each stub image with its length, its recorded CRC-32 and the pair of functions that write
// it and patch it.
struct Stub {
    const char* name;
    const uint8_t* image;
    int32_t length;
    uint32_t crc32;
    int32_t (*writeDecruncher)(OutputStream&);
    int32_t (*finishDecruncher)(OutputStream&, int32_t, const StubParameters&);
};

const Stub stubs[] = {
    {"FXE0", fxe0StubImage, fxe0StubLength, fxe0StubCrc32, writeFxe0Decruncher, finishFxe0Decruncher},
    {"FXE2", fxe2StubImage, fxe2StubLength, fxe2StubCrc32, writeFxe2Decruncher, finishFxe2Decruncher},
    {"FXE3", fxe3StubImage, fxe3StubLength, fxe3StubCrc32, writeFxe3Decruncher, finishFxe3Decruncher},
};

// Reads a little-endian word; the cast on the top byte keeps a byte of 0x80 or more, shifted by
// 24, out of signed int.
uint32_t wordAt(const uint8_t* bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// B, where the crunched data starts, is the word 0x0C000000 at offset 4 plus the stub length.
uint32_t dataStart(const Stub& stub) { return 0x0C000000 + static_cast<uint32_t>(stub.length); }

TEST(StubImage, HeaderFollowsTheGxbLayout) {
    for (const Stub& stub : stubs) {
        SCOPED_TRACE(stub.name);
        // The length must be a multiple of 4 so that B stays word-aligned.
        ASSERT_EQ(stub.length % 4, 0);
        const uint32_t b = dataStart(stub);
        const struct {
            size_t offset;
            uint32_t value;
        } words[] = {{0, 0xEA00000E},  {4, 0x0C000000}, {8, b},  {12, b}, {16, 0}, {20, 0}, {24, 0}, {28, 0x44450011},
                     {32, 0x44450011}, {36, 0},         {40, 0}, {44, 0}, {48, 0}, {52, 0}, {56, 0}, {60, 0}};
        // B appears at offsets 8 and 12, and words 16 to 24 are still zero, waiting for
        // finishDecruncher to fill them.
        for (const auto& word : words) EXPECT_EQ(wordAt(stub.image, word.offset), word.value) << word.offset;
    }
}

TEST(WriteDecruncher, WritesTheImageUnchanged) {
    for (const Stub& stub : stubs) {
        SCOPED_TRACE(stub.name);
        ByteSink sink;
        // Five filler bytes come first, so the image must be written at the current position,
        // after the filler, without touching it.
        sink.bytes.assign(5, 0x11);
        sink.seek(5, seekFromStart);
        EXPECT_EQ(stub.writeDecruncher(sink), stub.length);
        ASSERT_EQ(sink.bytes.size(), 5u + stub.length);
        EXPECT_TRUE(std::equal(stub.image, stub.image + stub.length, sink.bytes.begin() + 5));

        ByteSink failing;
        failing.failWrites = true;
        EXPECT_EQ(stub.writeDecruncher(failing), -1);
    }
}

struct FinishCase {
    const char* name;
    int32_t headerSize;
    StubParameters parameters;
};

TEST(FinishDecruncher, PatchesTheParameterWordsOnly) {
    // The GXB case has no header in front; the last case sets a gap address and a clock, so those
    // words are non-zero.
    const FinishCase cases[] = {
        {"FXE", 1128, {5000, 1204, 0, 0, 0}},
        {"GXB", 0, {5000, 1204, 0, 0, 0}},
        {"GapAndClock", 1128, {150564, 67356, 0x0C030000, 132000000, 0x24001}},
    };
    for (const Stub& stub : stubs) {
        for (const FinishCase& c : cases) {
            SCOPED_TRACE(std::string(stub.name) + " " + c.name);
            ByteSink sink;
            sink.bytes.assign(c.headerSize, 0x5A);
            sink.seek(c.headerSize, seekFromStart);
            stub.writeDecruncher(sink);
            // crunchedSize bytes of 0x77 stand in for the crunched data after the stub.
            sink.bytes.resize(sink.bytes.size() + c.parameters.crunchedSize, 0x77);
            Bytes before = sink.bytes;

            EXPECT_EQ(stub.finishDecruncher(sink, c.headerSize, c.parameters), 76);
            const uint8_t* out = sink.bytes.data() + c.headerSize;
            const uint32_t b = dataStart(stub);
            const uint32_t end = b + static_cast<uint32_t>(c.parameters.crunchedSize);
            // In the FXE case, end is B + 5000; words 16 and 24 must hold B + 5008 and word 20
            // must hold B + 5000.
            EXPECT_EQ(wordAt(out, 16), end + 8);
            EXPECT_EQ(wordAt(out, 20), end);
            EXPECT_EQ(wordAt(out, 24), end + 8);
            // A gap address of 0 makes the run address B.
            EXPECT_EQ(wordAt(out, 52), c.parameters.gapAddress > 0 ? uint32_t(c.parameters.gapAddress) : b);
            EXPECT_EQ(wordAt(out, 56), c.parameters.clockFrequency);
            EXPECT_EQ(wordAt(out, 60), c.parameters.clockSetting);
            // Everything else, stub words 28 to 51 and 64 on included, stays.
            for (const int offset : {16, 20, 24, 52, 56, 60}) {
                // The expected values are copied into before, so the comparison below covers every
                // other byte, including the header bytes and the crunched data.
                std::copy_n(out + offset, 4, before.begin() + c.headerSize + offset);
            }
            EXPECT_EQ(sink.bytes, before);
            // The header words state the program part's size, stub and crunched data.
            EXPECT_EQ((wordAt(out, 8) - wordAt(out, 4)) + (wordAt(out, 20) - wordAt(out, 12)),
                      static_cast<uint32_t>(stub.length + c.parameters.crunchedSize));
        }
    }
}

TEST(FinishDecruncher, FailedWriteGivesMinusOne) {
    for (const Stub& stub : stubs) {
        ByteSink sink;
        stub.writeDecruncher(sink);
        // The image is written first; only the patching writes fail.
        sink.failWrites = true;
        EXPECT_EQ(stub.finishDecruncher(sink, 0, StubParameters{10, 12, 0, 0, 0}), -1) << stub.name;
    }
}

// The block of length word and program, from B, may end at 0x0C780000; for
// FXE3 the 0xB000-byte working area behind the block's end, rounded up to a
// multiple of 4, must end there too.
TEST(FinishDecruncher, WarnsAboveTheLargestFittingInput) {
    const std::string warning = "++ Warning - Crunched file is oversized and might not run correctly!\n";
    for (const Stub& stub : stubs) {
        const bool fxe3 = std::string(stub.name) == "FXE3";
        // Other stubs subtract the 8 bytes past the data end; FXE3 subtracts 4 plus the 0xB000
        // working area. largest - 3 and largest stay silent, and largest + 1 warns, yet the call
        // still returns 76.
        const int32_t largest = static_cast<int32_t>(0x0C780000 - dataStart(stub) - (fxe3 ? 4 + 0xB000 : 8));
        for (const int32_t size : {largest - 3, largest, largest + 1}) {
            SCOPED_TRACE(std::string(stub.name) + " " + std::to_string(size));
            ByteSink sink;
            stub.writeDecruncher(sink);
            testing::internal::CaptureStderr();
            EXPECT_EQ(stub.finishDecruncher(sink, 0, StubParameters{size, 1000, 0, 0, 0}), 76);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), size > largest ? warning : "");
        }
    }
}

// The generated facts of each image: its CRC-32, and the parameter word
// offsets that the finisher patches, where the frame's header puts them.
TEST(StubImage, GeneratedFactsMatchTheImages) {
    for (const Stub& stub : stubs) {
        // Each image must match the CRC-32 recorded for it.
        EXPECT_EQ(crc32Of(stub.image, static_cast<size_t>(stub.length)), stub.crc32) << stub.name;
    }
    const int32_t expected[] = {12, 16, 20, 24, 52, 56, 60};
    const int32_t generated[] = {dataStartWordOffset, endWordOffset,        dataEndWordOffset, endWordCopyOffset,
                                 runAddressOffset,    clockFrequencyOffset, clockSettingOffset};
    // The generated offset constants must equal the word offsets that the patch test above checks.
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(generated)));
}

// The committed images are what the assembly sources give today.
TEST(StubImage, CommittedImagesMatchTheSources) {
    // The test is skipped when the ARM assembler is not on PATH.
    if (runProgram("/bin/sh", {"-c", "command -v arm-none-eabi-as"}).status != 0) {
        GTEST_SKIP() << "no ARM toolchain (binutils-arm-none-eabi) on PATH";
    }
    ScratchDir dir;
    const std::string root = PRESSLING_SOURCE_DIR;
    // The stubs are rebuilt into the scratch directory, and both generated files are compared with
    // the committed ones.
    const ProgramRun build = runProgram("/bin/sh", {root + "/scripts/build_stubs.sh", dir.path().string()});
    ASSERT_EQ(build.status, 0) << build.errors;
    for (const char* name : {"stub_images.h", "stub_images.cpp"}) {
        EXPECT_EQ(readFile(dir.path() / name), readFile(root + "/cruncher/container/" + name))
            << name << " is out of date: run scripts/build_stubs.sh";
    }
}

}  // namespace
