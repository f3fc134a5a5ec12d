/*
 * Checks the freader and fwriter file streams and the input loader. The stream tests drive open,
 * read, write, seek, tell, flush and close through their return codes. They also check the state
 * bits that a short read or a full device leaves, and what each failed open prints to stderr. The
 * loader tests feed in-memory streams to readInputStream with a size seen at open and a limit, and
 * check which result each pairing gives. They then open a folder and a missing path through
 * readInputFile.
 */
#include <gtest/gtest.h>

#include "streams/freader.h"
#include "streams/fwriter.h"
#include "streams/input_file.h"
#include "streams/io_exception.h"
#include "streams/open_modes.h"
#include "support/test_files.h"

namespace {

TEST(Freader, ShortReadFailsTheStreamUntilReopened) {
    ScratchDir dir;
    writeFile(dir.file("ten"), randomBytes(10, 1));
    freader reader;
    ASSERT_EQ(reader.open(dir.file("ten").c_str(), openRead), 0);
    uint8_t buffer[28];
    // Asking for 28 bytes of a 10-byte file returns the 10 it got, sets both the end and failed
    // bits, and closes the reader. From then on read gives 0 and tell -1, and seek reports 0
    // without moving.
    EXPECT_EQ(reader.read(buffer, 28), 10);
    EXPECT_EQ(reader.state(), streamEnd | streamFailed);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(reader.read(buffer, 28), 0);
    EXPECT_EQ(reader.tell(), -1);
    EXPECT_EQ(reader.seek(0, seekFromStart), 0);
    EXPECT_EQ(reader.tell(), -1) << "a failed reader does not move";

    // Only close followed by a new open brings the reader back.
    reader.close();
    ASSERT_EQ(reader.open(dir.file("ten").c_str(), openRead), 0);
    EXPECT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.read(buffer, 4), 4);
}

TEST(Freader, ExactReadStaysGood) {
    ScratchDir dir;
    writeFile(dir.file("f"), randomBytes(28, 2));
    freader reader;
    ASSERT_EQ(reader.open(dir.file("f").c_str(), openRead), 0);
    uint8_t buffer[28];
    EXPECT_EQ(reader.read(buffer, 28), 28);
    // A read that ends exactly at the end of the file sets no state bit.
    EXPECT_EQ(reader.state(), 0);
    EXPECT_EQ(reader.tell(), 28);
    // Seeking -8 from the current position gives 28 - 8 = 20; seeking 0 from the end gives back
    // 28, and an unknown origin of 3 is refused with -1.
    EXPECT_EQ(reader.seek(-8, seekFromCurrent), 0);
    EXPECT_EQ(reader.tell(), 20);
    EXPECT_EQ(reader.seek(0, seekFromEnd), 0);
    EXPECT_EQ(reader.tell(), 28);
    EXPECT_EQ(reader.seek(0, 3), -1);
    EXPECT_EQ(reader.flush(), 0);
}

TEST(Freader, OpenRefusesBadModesAndASecondFile) {
    ScratchDir dir;
    writeFile(dir.file("first"), std::string("first"));
    writeFile(dir.file("second"), std::string("second"));
    freader reader;
    ::testing::internal::CaptureStderr();
    // A write mode on a reader fails with -1 and prints nothing.
    EXPECT_EQ(reader.open(dir.file("first").c_str(), openWrite), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a bad mode is refused silently";
    ASSERT_EQ(reader.open(dir.file("first").c_str(), openRead), 0);
    // A second open while one file is open fails, and the reader keeps the first file, as the read
    // below shows.
    EXPECT_EQ(reader.open(dir.file("second").c_str(), openRead), -1);
    uint8_t buffer[5];
    ASSERT_EQ(reader.read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, buffer + 5), "first");
}

TEST(Freader, MissingFileMessagesAndException) {
    ScratchDir dir;
    freader reader;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(reader.open(dir.file("missing").c_str(), openRead), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vikaa freaderissa!\n");
    EXPECT_FALSE(reader.isOpen());

    ::testing::internal::CaptureStderr();
    try {
        // The opening constructor prints the same line as a failed open, then a second line, and
        // throws an IOException whose fields the test pins to fixed values.
        freader opening(dir.file("missing").c_str(), openRead);
        FAIL() << "no exception";
    } catch (const IOException& error) {
        EXPECT_EQ(error.message, "foofoo");
        EXPECT_EQ(error.errorCode, 666);
        EXPECT_STREQ(error.messageText(), "foofoo");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vikaa freaderissa!\nfreader & IOException..\n");
}

TEST(Freader, AFolderIsNotAFileToRead) {
    ScratchDir dir;
    freader reader;
    ::testing::internal::CaptureStderr();
    // A folder is refused with the same message as a missing file.
    EXPECT_EQ(reader.open(dir.path().string().c_str(), openRead), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vikaa freaderissa!\n");
    EXPECT_FALSE(reader.isOpen());
}

TEST(Freader, ReadAppendModeCreatesAMissingFile) {
    ScratchDir dir;
    freader reader;
    ASSERT_EQ(reader.open(dir.file("new").c_str(), openReadAppend), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("new")));
}

TEST(Fwriter, TruncatesThenOverwritesInPlace) {
    ScratchDir dir;
    writeFile(dir.file("out"), randomBytes(100, 3));
    fwriter writer;
    // openWrite empties the file at open, before any write.
    ASSERT_EQ(writer.open(dir.file("out").c_str(), openWrite), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out")), 0u);
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t second[4] = {9, 10, 11, 12};
    EXPECT_EQ(writer.write(first, 8), 8);
    // Seeking back to 4 and writing 4 bytes overwrites in place: the file ends as
    // 1,2,3,4,9,10,11,12 and tell stays at 8.
    EXPECT_EQ(writer.seek(4, seekFromStart), 0);
    EXPECT_EQ(writer.write(second, 4), 4);
    EXPECT_EQ(writer.tell(), 8);
    EXPECT_EQ(writer.close(), 0);
    EXPECT_EQ(readFile(dir.file("out")), (Bytes{1, 2, 3, 4, 9, 10, 11, 12}));
}

TEST(Fwriter, AppendModeWritesAtTheEnd) {
    ScratchDir dir;
    writeFile(dir.file("out"), Bytes{1, 2});
    fwriter writer;
    ASSERT_EQ(writer.open(dir.file("out").c_str(), openAppend), 0);
    const uint8_t more[2] = {3, 4};
    EXPECT_EQ(writer.write(more, 2), 2);
    EXPECT_EQ(writer.close(), 0);
    EXPECT_EQ(readFile(dir.file("out")), (Bytes{1, 2, 3, 4}));
}

TEST(Fwriter, OpenFailuresAreSilent) {
    ScratchDir dir;
    fwriter writer;
    ::testing::internal::CaptureStderr();
    // Unlike freader, fwriter prints nothing when an open fails, whether the folder is missing or
    // the mode is a read mode.
    EXPECT_EQ(writer.open((dir.path() / "no-such-dir" / "out").string().c_str(), openWrite), -1);
    EXPECT_EQ(writer.open(dir.file("out").c_str(), openRead), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(writer.isOpen());
    ASSERT_EQ(writer.open(dir.file("out").c_str(), openWrite), 0);
    EXPECT_EQ(writer.open(dir.file("other").c_str(), openWrite), -1) << "already open";
}

TEST(Fwriter, FullDiskIsReportedByWriteFlushOrClose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fwriter writer;
    ASSERT_EQ(writer.open("/dev/full", openWrite), 0);
    const Bytes big = randomBytes(1 << 20, 4);
    // A 1 MiB write is too big to stay buffered, so it fails at write with -1 and sets
    // streamBroken; later writes and flush keep failing.
    EXPECT_EQ(writer.write(big.data(), static_cast<int32_t>(big.size())), -1);
    EXPECT_EQ(writer.state() & streamBroken, streamBroken);
    EXPECT_EQ(writer.write(big.data(), 1), -1) << "a broken writer stays broken";
    EXPECT_EQ(writer.flush(), -1);

    fwriter small;
    ASSERT_EQ(small.open("/dev/full", openWrite), 0);
    // Ten bytes stay in the buffer, so the write succeeds and the device's error shows only at
    // flush or close.
    EXPECT_EQ(small.write(big.data(), 10), 10) << "small writes stay buffered";
    EXPECT_EQ(small.flush(), -1);
    fwriter unflushed;
    ASSERT_EQ(unflushed.open("/dev/full", openWrite), 0);
    EXPECT_EQ(unflushed.write(big.data(), 10), 10);
    EXPECT_EQ(unflushed.close(), -1) << "the last bytes fail only when they go out";
}

}  // namespace

namespace {

// A stream of `bytes` in memory, as the input reader sees a file.
struct MemoryFile {
    // bytes is set before fmemopen runs over its storage, and the destructor closes the stream
    // before bytes is destroyed, so the stream's buffer outlives the stream.
    explicit MemoryFile(Bytes content) : bytes(std::move(content)) {
        file = fmemopen(bytes.data(), bytes.size(), "rb");
    }
    ~MemoryFile() {
        if (file != nullptr) std::fclose(file);
    }
    Bytes bytes;
    std::FILE* file = nullptr;
};

TEST(InputFile, ReadsWholeOrSaysWhatWentWrong) {
    // `expected` is the size a regular file had when it was opened (-1: a
    // pipe); a file that gives fewer or more bytes changed while it was read.
    struct Case {
        const char* what;
        size_t size;
        long long expected;
        size_t limit;
        InputLoadResult result;
    };
    // A byte count that differs from expected in either direction gives changed. Reaching the
    // limit exactly gives loaded, while one byte past it gives tooLarge for file and pipe alike.
    // An empty pipe loads.
    const Case cases[] = {
        {"file read whole", 200000, 200000, 1 << 20, InputLoadResult::loaded},
        {"pipe read whole", 200000, -1, 1 << 20, InputLoadResult::loaded},
        {"file that shrank", 150000, 150564, 1 << 20, InputLoadResult::changed},
        {"file that grew", 150564, 150000, 1 << 20, InputLoadResult::changed},
        {"file exactly at the limit", 1000, 1000, 1000, InputLoadResult::loaded},
        {"file over the limit", 1001, 1001, 1000, InputLoadResult::tooLarge},
        {"pipe over the limit", 1001, -1, 1000, InputLoadResult::tooLarge},
        {"empty pipe", 0, -1, 1000, InputLoadResult::loaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile memory(randomBytes(c.size, 11));
        ASSERT_NE(memory.file, nullptr);
        Bytes read;
        const InputLoad load = readInputStream(memory.file, c.expected, c.limit, read);
        EXPECT_EQ(load.result, c.result);
        if (c.result == InputLoadResult::loaded) {
            EXPECT_EQ(read, memory.bytes);
        }
        if (c.result == InputLoadResult::changed) {
            // On changed, load.expected carries the size seen at open.
            EXPECT_EQ(load.expected, static_cast<size_t>(c.expected));
        }
    }
}

TEST(InputFile, FolderAndMissingFileFailToOpen) {
    ScratchDir dir;
    Bytes read;
    // A folder fails to open just as a missing path does; for the missing one, the error field
    // holds ENOENT.
    EXPECT_EQ(readInputFile(dir.path().string().c_str(), 100, read).result, InputLoadResult::openFailed);
    const InputLoad missing = readInputFile(dir.file("missing").c_str(), 100, read);
    EXPECT_EQ(missing.result, InputLoadResult::openFailed);
    EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
