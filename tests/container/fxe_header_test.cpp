// The FXE header as writeHeader writes it, the default icon, and fixHeader.
#include <gtest/gtest.h>

#include <string>

#include "container/gp_logo.h"
#include "streams/fwriter.h"
#include "streams/open_modes.h"
#include "support/header_run.h"
#include "support/memory_output.h"
#include "support/test_files.h"

namespace {

// Copies the characters as bytes, with no terminating zero.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// offset + count must not pass bytes.size(); the casts keep the iterator arithmetic signed.
Bytes slice(const Bytes& bytes, size_t offset, size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// A 32-byte text field as it should be: the text cut to 32, zero-filled.
Bytes textField(const std::string& text) {
    // substr accepts any length, so a short text stays short and resize zero-fills the rest;
    // "game.gxb" gives 8 text bytes followed by 24 zeros, and a 40-character text keeps only its
    // first 32.
    Bytes field = bytesOf(text.substr(0, 32));
    field.resize(32, 0);
    return field;
}

TEST(FxeHeader, DefaultHeaderIsExactByteForByte) {
    ScratchDir scratch;
    const std::string path = scratch.file("out.fxe");
    fwriter writer;
    ASSERT_EQ(writer.open(path.c_str(), openWrite), 0);
    testing::internal::CaptureStderr();
    // 1128 is the whole header: 4 + 8 + 32 title + 32 author + 16 signature + 1024 icon + 12
    // trailing bytes. With no icon files named, nothing is printed to standard error.
    EXPECT_EQ(writeHeader(writer, "game.gxb", nullptr, nullptr, nullptr), 1128);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    writer.close();

    Bytes expected = bytesOf("fxe ");
    // Bytes 4 to 7 are the size word, zero here, which fixHeader fills in later.
    expected.insert(expected.end(), {0, 0, 0, 0, 0x54, 0x04, 0, 0});
    const Bytes title = textField("game.gxb");
    expected.insert(expected.end(), title.begin(), title.end());
    // With no author, the author field is 32 zero bytes.
    expected.insert(expected.end(), 32, 0);
    const Bytes signature = bytesOf("**MarbleMiller**");
    expected.insert(expected.end(), signature.begin(), signature.end());
    expected.insert(expected.end(), GPlogo.begin(), GPlogo.end());
    // The first four bytes are the second size word at offset 1116, which also stays zero until
    // fixHeader runs.
    expected.insert(expected.end(), {0, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});

    EXPECT_EQ(readFile(path), expected);
}

TEST(FxeHeader, TitleAndAuthorAreCutToThirtyTwoCharacters) {
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // The lengths sit around the 32-character limit: 31 fits with one zero after it, 32 fills the
    // field with no zero, and 40 is cut to its first 32.
    for (const size_t length : {0u, 1u, 31u, 32u, 40u}) {
        SCOPED_TRACE(length);
        const std::string text = forty.substr(0, length);
        const HeaderRun titled = runWriteHeader(text.c_str(), nullptr, nullptr, nullptr);
        ASSERT_EQ(titled.result, 1128);
        // The title sits at offset 12 and the author at offset 44, each 32 bytes long.
        EXPECT_EQ(slice(titled.written, 12, 32), textField(text));
        EXPECT_EQ(slice(titled.written, 44, 32), Bytes(32, 0));

        const HeaderRun authored = runWriteHeader("t", text.c_str(), nullptr, nullptr);
        ASSERT_EQ(authored.result, 1128);
        EXPECT_EQ(slice(authored.written, 12, 32), textField("t"));
        EXPECT_EQ(slice(authored.written, 44, 32), textField(text));
        // The author never runs into the signature.
        EXPECT_EQ(slice(authored.written, 76, 16), bytesOf("**MarbleMiller**"));
    }
}

TEST(FxeHeader, EachCallStartsFromAFreshTemplate) {
    // A long title and author first must leave nothing behind for a shorter one.
    ASSERT_EQ(
        runWriteHeader("a title that is long enough to fill", "an author that fills the field too", nullptr, nullptr)
            .result,
        1128);
    // If the template from the first call were reused, the tail of the long title would show after
    // "x", and the long author would remain in the author field.
    const HeaderRun second = runWriteHeader("x", nullptr, nullptr, nullptr);
    EXPECT_EQ(slice(second.written, 12, 32), textField("x"));
    EXPECT_EQ(slice(second.written, 44, 32), Bytes(32, 0));
}

TEST(FxeHeader, FailedWriteIsReported) {
    MemoryOutput output;
    output.failingWrite = 1;
    testing::internal::CaptureStderr();
    // A failed write gives -1 and a single message, with no partial result.
    EXPECT_EQ(writeHeader(output, "t", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "** Error writing FXE header..\n");
}

// Pixel of the default icon at column x, row y counted from the top.
uint8_t logoPixel(int x, int y) { return GPlogo[x * 32 + (31 - y)]; }

TEST(GpLogo, FrameAndEmblemAsDrawn) {
    // Outer ring: 0x2A and 0x4A alternating all the way round.
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        // The top row and the left column start with 0x2A at index 0, and the bottom row and the
        // right column start with 0x4A, so both sides agree at each corner: (31,0) is 0x4A from
        // the top row and from the right column.
        const uint8_t even = i % 2 == 0 ? 0x2A : 0x4A;
        const uint8_t odd = i % 2 == 0 ? 0x4A : 0x2A;
        EXPECT_EQ(logoPixel(i, 0), even);
        EXPECT_EQ(logoPixel(0, i), even);
        EXPECT_EQ(logoPixel(i, 31), odd);
        EXPECT_EQ(logoPixel(31, i), odd);
    }
    // Inner ring: low indices only.
    for (int i = 1; i < 31; ++i) {
        // Row 1 and row 30 are counted from the top, as are all rows passed to logoPixel.
        for (const uint8_t pixel : {logoPixel(i, 1), logoPixel(i, 30), logoPixel(1, i), logoPixel(30, i)}) {
            EXPECT_GE(pixel, 1);
            EXPECT_LE(pixel, 6);
        }
    }
    // Its corners are distinct, which pins the orientation: top-right 4,
    // bottom-left 3 (icon byte 1 * 32 + 1 is the second column, second row
    // from the bottom).
    EXPECT_EQ(logoPixel(30, 1), 4);
    EXPECT_EQ(logoPixel(1, 30), 3);
    // logoPixel(1, 30) reads GPlogo[1 * 32 + (31 - 30)], which is GPlogo[33], so the raw index and
    // the helper must give the same 3.
    EXPECT_EQ(GPlogo[1 * 32 + 1], 3);
    // Plain 0xFF background between frame and emblem; the emblem at the centre is not background.
    EXPECT_EQ(logoPixel(3, 3), 0xFF);
    EXPECT_EQ(logoPixel(28, 28), 0xFF);
    EXPECT_NE(logoPixel(15, 6), 0xFF);
    EXPECT_NE(logoPixel(6, 15), 0xFF);
    EXPECT_NE(logoPixel(15, 25), 0xFF);
}

TEST(FixHeader, PatchesBothSizeFieldsAndNothingElse) {
    ScratchDir scratch;
    const std::string path = scratch.file("out.fxe");
    // 600 bytes with seed 7 stand in for the program that follows the header.
    const Bytes program = randomBytes(600, 7);
    fwriter writer;
    ASSERT_EQ(writer.open(path.c_str(), openWrite), 0);
    ASSERT_EQ(writeHeader(writer, "title", "author", nullptr, nullptr), 1128);
    ASSERT_EQ(writer.write(program.data(), 600), 600);
    writer.flush();
    const Bytes before = readFile(path);

    EXPECT_EQ(fixHeader(writer, 600), 0);
    writer.close();
    Bytes after = readFile(path);
    // 1128 header bytes plus 600 program bytes make 1728.
    ASSERT_EQ(after.size(), 1728u);
    EXPECT_EQ(wordAt(after, 4), 600u);
    EXPECT_EQ(wordAt(after, 1116), 600u);
    // Before fixHeader, both size words were zero, so zeroing them again must give back the
    // earlier file exactly, which proves nothing else was touched.
    for (const size_t offset : {4u, 1116u}) std::fill_n(after.begin() + offset, 4, 0);
    EXPECT_EQ(after, before);
}

TEST(FixHeader, WritesLittleEndian) {
    MemoryOutput output;
    // Only the header has to exist, because fixHeader writes inside it and must not make the
    // output longer.
    output.bytes.resize(1128);
    EXPECT_EQ(fixHeader(output, 0x12345678), 0);
    // The least significant byte comes first: 0x12345678 is written as 78 56 34 12.
    EXPECT_EQ(slice(output.bytes, 4, 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(slice(output.bytes, 1116, 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(output.bytes.size(), 1128u);
}

TEST(FixHeader, FailedWritesAreReported) {
    const struct {
        int failingWrite;
        const char* message;
    } cases[] = {{1, "** Error fixing FXE header (1)..\n"}, {2, "** Error fixing FXE header (2)..\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingWrite);
        MemoryOutput output;
        output.bytes.resize(1128);
        // The number in each expected message matches the failing write, so each of the two
        // patches reports its own failure.
        output.failingWrite = c.failingWrite;
        testing::internal::CaptureStderr();
        EXPECT_EQ(fixHeader(output, 100), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

}  // namespace
