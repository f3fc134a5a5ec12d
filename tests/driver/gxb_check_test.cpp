// The check of a GXB input's header: gap and length warnings, the result, the
// length to crunch, and that the input file is never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/gxb_check.h"
#include "support/test_files.h"

namespace {

// Preloaded into crunchLength before the call. A case that expects untouched shows that
// checkGxbLength did not write the length.
constexpr int32_t untouched = -12345;

struct CheckRun {
    int32_t result;
    int32_t crunchLength;
    std::string output;
    std::string errors;
};

CheckRun runCheck(const std::string& path) {
    CheckRun run{0, untouched, "", ""};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.result = checkGxbLength(path.c_str(), &run.crunchLength);
    run.errors = testing::internal::GetCapturedStderr();
    run.output = testing::internal::GetCapturedStdout();
    return run;
}

// Stores value little-endian at offset; for example, 0x0C001400 becomes 00 14 00 0C.
void putWord(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A file of `length` bytes (at least 28) with the given header words.
Bytes gxbFile(uint32_t codeStart, uint32_t codeEnd, uint32_t dataStart, uint32_t dataEnd, size_t length) {
    // The random filler is seeded by the length, so a given file length gives the same bytes on
    // every run.
    Bytes bytes = randomBytes(length, static_cast<uint32_t>(length));
    putWord(bytes, 0, 0xEA000005);
    putWord(bytes, 4, codeStart);
    putWord(bytes, 8, codeEnd);
    putWord(bytes, 12, dataStart);
    putWord(bytes, 16, dataEnd);
    // The words at 20 and 24 are derived from dataEnd, so the cases set only four addresses.
    putWord(bytes, 20, dataEnd);
    putWord(bytes, 24, dataEnd + 8);
    return bytes;
}

const std::string longer = "++ Warning - file is longer than stated in the GXB header -> truncating..\n";
const std::string mayFail = "++ Warning - due gap decompresion MAY fail..\n";
std::string gapLines(const std::string& gap) {
    return "++ Warning - code and data sections are not continuous -> check you compiler options..\n"
           "             Gap is " +
           gap + " bytes\n";
}

std::string shorter(const std::string& fileLength, const std::string& statedLength) {
    return "++ Warning - file is shorter than stated in the GXB header (" + fileLength + " of " + statedLength +
           " bytes) -> it would not run on the handheld..\n";
}

struct HeaderCase {
    const char* name;
    uint32_t codeStart, codeEnd, dataStart, dataEnd;
    size_t fileLength;
    int32_t result;
    std::string output;
    int32_t crunchLength;
};

// Test listings name a case by its name rather than by its bytes.
void PrintTo(const HeaderCase& headerCase, std::ostream* os) { *os << headerCase.name; }

// The expected values follow stated length = (codeEnd - codeStart) + (dataEnd - dataStart) and gap
// = dataStart - codeEnd. In "gap", 0x1000 + 0x400 = 5120 and 0x2000 - 0x1000 = 4096, with
// dataStart 0x0C002000 = 201334784 as the result. When codeEnd is below codeStart, the result is
// -1 with nothing printed and no length written.
const HeaderCase headerCases[] = {
    {"exactly as stated", 0x0C000000, 0x0C001000, 0x0C001000, 0x0C001400, 5120, 0, "", 5120},
    {"longer than stated", 0x0C000000, 0x0C001000, 0x0C001000, 0x0C001400, 6000, 0, longer, 5120},
    {"one byte longer", 0x0C000000, 0x0C001000, 0x0C001000, 0x0C001400, 5121, 0, longer, 5120},
    {"shorter than stated", 0x0C000000, 0x0C001000, 0x0C001000, 0x0C001400, 4000, 0, shorter("4000", "5120"), 4000},
    {"28 bytes stating 28", 0x0C000000, 0x0C00001C, 0x0C00001C, 0x0C00001C, 28, 0, "", 28},
    {"gap", 0x0C000000, 0x0C001000, 0x0C002000, 0x0C002400, 5120, 201334784, gapLines("4096"), 5120},
    {"gap and longer", 0x0C000000, 0x0C001000, 0x0C002000, 0x0C002400, 5200, 201334784, gapLines("4096") + longer,
     5120},
    {"gap too high to unpack", 0x0C000000, 0x0C001000, 0x0C700000, 0x0C790000, 4000, 0x0C700000,
     gapLines("7335936") + mayFail + shorter("4000", "593920"), 4000},
    {"too long to unpack without a gap", 0x0C000000, 0x18780001, 0x18780001, 0x18780001, 4000, 0,
     mayFail + shorter("4000", "209190913"), 4000},
    {"data start above 0x80000000", 0x7FFFF000, 0x80000000, 0x90000000, 0x90000400, 5120,
     static_cast<int32_t>(0x90000000), gapLines("268435456"), 5120},
    {"data start negative as a signed number", 0x0C000000, 0x0C001000, 0x90000000, 0x90000400, 5120, 0, "", 5120},
    {"negative stated length", 0x0C001000, 0x0C000000, 0x0C000000, 0x0C000000, 5120, -1, "", untouched},
};

class GxbHeaderCases : public testing::TestWithParam<HeaderCase> {};

// The same input bytes are read back at the end, so a case that warns about truncating passes only
// if the file itself was left as written.
TEST_P(GxbHeaderCases, ResultWarningsAndLengthWithTheFileUnchanged) {
    const HeaderCase& c = GetParam();
    ScratchDir scratch;
    const std::string path = scratch.file("input.gxb");
    const Bytes original = gxbFile(c.codeStart, c.codeEnd, c.dataStart, c.dataEnd, c.fileLength);
    writeFile(path, original);

    const CheckRun run = runCheck(path);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.crunchLength, c.crunchLength);
    EXPECT_EQ(readFile(path), original);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// for example, "gap and longer" becomes gap_and_longer.
INSTANTIATE_TEST_SUITE_P(, GxbHeaderCases, testing::ValuesIn(headerCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The file is readable but not writable. The "truncating" case must still give result 0 and length
// 5120, because truncation is reported through crunchLength, not done to the file.
TEST(GxbCheck, ReadOnlyLongerInputIsCheckedLikeAnyOther) {
    ScratchDir scratch;
    const std::string path = scratch.file("readonly.gxb");
    const Bytes original = gxbFile(0x0C000000, 0x0C001000, 0x0C001000, 0x0C001400, 6000);
    writeFile(path, original);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    const CheckRun run = runCheck(path);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, longer);
    EXPECT_EQ(run.crunchLength, 5120);
    EXPECT_EQ(readFile(path), original);
}

// 27 bytes is one short of the 28-byte header. That input and an empty file fail with -1 and print
// nothing.
TEST(GxbCheck, InputsThatCannotBeCheckedFail) {
    ScratchDir scratch;
    const Bytes header = gxbFile(0x0C000000, 0x0C00001C, 0x0C00001C, 0x0C00001C, 28);
    writeFile(scratch.file("27.gxb"), Bytes(header.begin(), header.begin() + 27));
    writeFile(scratch.file("empty.gxb"), Bytes{});

    for (const char* name : {"27.gxb", "empty.gxb"}) {
        SCOPED_TRACE(name);
        const CheckRun run = runCheck(scratch.file(name));
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.crunchLength, untouched);
    }

    // A file that cannot be opened also returns -1 and leaves the length unwritten, but writes the
    // reader's two lines to standard error.
    const CheckRun missing = runCheck(scratch.file("missing.gxb"));
    EXPECT_EQ(missing.result, -1);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.errors, "vikaa freaderissa!\nfreader & IOException..\n");
    EXPECT_EQ(missing.crunchLength, untouched);
}

TEST(GxbCheck, SampleProgramsAsTheirHeadersState) {
    const CheckRun continuous = runCheck(dataPath("newlib-libc-thumb.gxb"));
    EXPECT_EQ(continuous.result, 0);
    EXPECT_EQ(continuous.output, "");
    EXPECT_EQ(continuous.crunchLength, 232516);

    // codeEnd 0x0C0247EC, dataStart 0x0C030000.
    const CheckRun gap = runCheck(dataPath("newlib-libm-arm-gap.gxb"));
    EXPECT_EQ(gap.result, 0x0C030000);
    // 0x0C030000 - 0x0C0247EC = 0xB814, which is the 47124-byte gap named in the warning.
    EXPECT_EQ(gap.output, gapLines("47124"));
    EXPECT_EQ(gap.crunchLength, 150564);
}

// Called with only a path, checkGxbLength still returns the data start for a gap. Standard output
// is captured and thrown away, only to keep the warnings out of the test log.
TEST(GxbCheck, LengthIsOptional) {
    ScratchDir scratch;
    writeFile(scratch.file("input.gxb"), gxbFile(0x0C000000, 0x0C001000, 0x0C002000, 0x0C002400, 6000));
    testing::internal::CaptureStdout();
    EXPECT_EQ(checkGxbLength(scratch.file("input.gxb").c_str()), 0x0C002000);
    testing::internal::GetCapturedStdout();
}

}  // namespace
