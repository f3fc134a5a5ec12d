// Testing, listing and unpacking crunched files on the host: every output of
// the sample programs passes -T and unpacks to its input, damaged files fail
// with the check that caught them, and -l shows what a file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace fs = std::filesystem;

namespace {

// Length of the FXE header in front of the GXB image. Its copy of the program size sits at 1116
// and a fixed end word at 1124, both inside it.
constexpr size_t fxeHeaderSize = 1128;

// Reads a little-endian 32-bit word; offset + 3 must be inside bytes. The top byte is cast to
// uint32_t before its shift of 24, so bit 31 is set without an int overflowing. For example, bytes
// 00 08 00 0C give 0x0C000800.
uint32_t wordAt(const Bytes& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Copies everything from offset to the end; offset may be at most bytes.size().
Bytes from(const Bytes& bytes, size_t offset) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
}

// Runs pressling with the scratch folder as its working directory, so the bare file names in every
// test resolve there.
ProgramRun run(const ScratchDir& dir, const std::vector<std::string>& arguments) {
    return runPressling(arguments, dir.path().string());
}

// FXE output of every sample program with every algorithm; the GXB and bare
// outputs are the same bytes without the header, and without the stub.
TEST(InspectModes, EveryCorpusOutputPassesAndUnpacksToItsInput) {
    ScratchDir dir;
    for (const char* name :
         {"newlib-libm-arm-gap.gxb", "newlib-libc-thumb.gxb", "newlib-libcm-arm.gxb", "newlib-cxx-arm.gxb"}) {
        writeFile(dir.file(name), dataFile(name));
        for (const char* algorithm : {"0", "2", "3"}) {
            SCOPED_TRACE(std::string(name) + " -A " + algorithm);
            const std::vector<std::string> options = {"-A", algorithm, "-f", "-t", "title", "-a", "author"};
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), {name, "out.fxe"});
            ASSERT_EQ(run(dir, arguments).status, 0);
            const Bytes fxe = readFile(dir.file("out.fxe"));
            const Bytes gxb = from(fxe, fxeHeaderSize);
            writeFile(dir.file("out.gxb"), gxb);
            // Word 12 of the GXB less 0x0C000000 is the length of the stub, the same difference
            // the list test prints as "stub". Dropping that many bytes leaves the bare crunched
            // data.
            writeFile(dir.file("out.raw"), from(gxb, wordAt(gxb, 12) - 0x0C000000));

            // One -T call checks all three forms; each line must read "file: OK (FXE" followed by
            // the algorithm digit, so output for the wrong algorithm fails.
            const ProgramRun test = run(dir, {"-T", "out.fxe", "out.gxb", "out.raw"});
            EXPECT_EQ(test.status, 0) << test.output;
            for (const char* file : {"out.fxe", "out.gxb", "out.raw"}) {
                EXPECT_NE(test.output.find(std::string(file) + ": OK (FXE" + algorithm), std::string::npos)
                    << test.output;
                // unpacked.gxb is overwritten for each form, and each time it must equal the
                // sample byte for byte.
                ASSERT_EQ(run(dir, {"-u", file, "unpacked.gxb"}).status, 0);
                EXPECT_TRUE(readFile(dir.file("unpacked.gxb")) == dataFile(name)) << file;
            }
            // Crunching the unpacked program again gives the same file.
            arguments = options;
            // Resetting arguments to options just above drops the previous file names; without the
            // reset this run would get four file names and be refused.
            arguments.insert(arguments.end(), {"unpacked.gxb", "again.fxe"});
            ASSERT_EQ(run(dir, arguments).status, 0);
            EXPECT_TRUE(readFile(dir.file("again.fxe")) == fxe);
        }
    }
}

TEST(InspectModes, DamagedFilesFailWithTheCheckThatCaughtThem) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), smallProgram(30000));
    for (const char* algorithm : {"0", "2", "3"}) {
        ASSERT_EQ(run(dir, {"-A", algorithm, "in.gxb", "good.fxe"}).status, 0);
        const Bytes good = readFile(dir.file("good.fxe"));
        const size_t stub = fxeHeaderSize;
        // The word at stub + 12 less 0x0C000000 is the stub length, so data is the file offset of
        // the crunched data. For example, a word of 0x0C000800 gives 1128 + 2048 = 3176.
        const size_t data = stub + (wordAt(good, stub + 12) - 0x0C000000);
        // Each damaged copy of good.fxe, with the text that must follow "FAILED: " in the -T
        // report.
        struct Damage {
            const char* name;
            Bytes file;
            std::string message;
        };
        std::vector<Damage> damages;
        // FXE0 and FXE2 carry no checksum: a flipped literal byte decodes to
        // another byte unnoticed, so their flip hits a chunk word. A flip in
        // FXE3's range-coded data throws the decoder off for good.
        const std::string algorithmName = algorithm;
        for (size_t at : algorithmName == "3" ? std::vector<size_t>{data + 12, data + 40, good.size() - 8}
                                              : std::vector<size_t>{data + 8}) {
            Bytes flipped = good;
            // XOR with 0x10 flips one bit, so the byte always differs from the good file.
            flipped[at] ^= 0x10;
            damages.push_back({"flipped data byte", flipped, "crunched data: "});
        }
        // A 4-byte cut keeps the length a multiple of 4, so the program-size check catches it; the
        // 1-byte cut below is caught by the alignment check first.
        damages.push_back({"cut by 4 bytes", Bytes(good.begin(), good.end() - 4), "FXE header: program size"});
        damages.push_back(
            {"cut by 1 byte", Bytes(good.begin(), good.end() - 1), "crunched data is not a multiple of 4"});
        Bytes stubByte = good;
        stubByte[stub + 100] ^= 1;
        damages.push_back({"changed stub byte", stubByte, "stub: byte at stub offset 100 differs"});
        Bytes length = good;
        // Adds 1 to the low byte of the length word; a byte of 255 wraps to 0, which still
        // differs.
        length[data + 4] += 1;
        damages.push_back({"wrong length word", length, "crunched data: "});
        Bytes dataEnd = good;
        dataEnd[stub + 20] += 4;
        damages.push_back({"wrong data end word", dataEnd, "stub: data end word"});
        Bytes clock = good;
        clock[stub + 56] = 1;
        damages.push_back({"odd clock word", clock, "stub: clock words"});
        // Each word that -T promises to check, changed alone.
        const auto withWord = [&good](size_t at, uint32_t value) {
            Bytes changed = good;
            for (int i = 0; i < 4; ++i) changed[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
            return changed;
        };
        // Bytes after the FXE header; the header keeps its own copy of this value at 1116, here
        // made 4 larger.
        const uint32_t programSize = static_cast<uint32_t>(good.size() - fxeHeaderSize);
        damages.push_back(
            {"FXE header's copy of the program size", withWord(1116, programSize + 4), "FXE header: program size"});
        damages.push_back({"FXE header's end word", withWord(1124, 0), "FXE header: wrong fixed words"});
        damages.push_back({"stub's end word", withWord(stub + 16, wordAt(good, stub + 16) + 4), "stub: end words"});
        damages.push_back(
            {"stub's copy of the end word", withWord(stub + 24, wordAt(good, stub + 24) + 4), "stub: end words"});
        // good.fxe was crunched without -f, so writing the 132 MHz frequency alone, or the setting
        // word alone, changes only one word of the pair.
        damages.push_back({"clock frequency alone fast", withWord(stub + 56, 132000000), "stub: clock words"});
        damages.push_back({"clock setting alone fast", withWord(stub + 60, 0x24001), "stub: clock words"});
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(damage.name) + " -A " + algorithm);
            writeFile(dir.file("bad.fxe"), damage.file);
            // good.fxe comes first, so the run must still report it OK and exit with 1 because of
            // bad.fxe alone.
            const ProgramRun test = run(dir, {"-T", "good.fxe", "bad.fxe"});
            EXPECT_EQ(test.status, 1);
            EXPECT_NE(test.output.find("good.fxe: OK"), std::string::npos) << test.output;
            EXPECT_NE(test.output.find("bad.fxe: FAILED: " + damage.message), std::string::npos) << test.output;
            // Removing out.gxb first lets the existence check below show that the failed unpack
            // left nothing at that name.
            fs::remove(dir.file("out.gxb"));
            const ProgramRun unpack = run(dir, {"-u", "bad.fxe", "out.gxb"});
            EXPECT_EQ(unpack.status, 1);
            EXPECT_NE(unpack.errors.find("** Error: 'bad.fxe' does not unpack: "), std::string::npos);
            EXPECT_FALSE(fs::exists(dir.file("out.gxb")));
        }
    }
}

TEST(InspectModes, GxbOutputWithAnotherRunAddressFails) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), smallProgram(30000));
    for (const char* algorithm : {"0", "2", "3"}) {
        SCOPED_TRACE(algorithm);
        // -g writes a GXB without the FXE header, so the offsets below count from the start of the
        // GXB.
        ASSERT_EQ(run(dir, {"-g", "-A", algorithm, "in.gxb", "good.gxb"}).status, 0);
        Bytes moved = readFile(dir.file("good.gxb"));
        moved[52] += 4;  // the run address, one word further
        writeFile(dir.file("bad.gxb"), moved);
        const ProgramRun test = run(dir, {"-T", "bad.gxb"});
        EXPECT_EQ(test.status, 1);
        EXPECT_NE(test.output.find("bad.gxb: FAILED: stub: run address "), std::string::npos) << test.output;
    }
}

TEST(InspectModes, NonCrunchedAndMissingFilesFail) {
    ScratchDir dir;
    writeFile(dir.file("plain.gxb"), smallProgram(3000));
    const ProgramRun test = run(dir, {"-T", "plain.gxb", "missing"});
    EXPECT_EQ(test.status, 1);
    EXPECT_NE(test.output.find("plain.gxb: FAILED: not a file that pressling wrote\n"), std::string::npos);
    EXPECT_NE(test.output.find("missing: FAILED: cannot read: No such file or directory\n"), std::string::npos);
    // "./plain.gxb" names the input by another spelling; the run must see that both name one file
    // and refuse before writing.
    const ProgramRun same = run(dir, {"-u", "plain.gxb", "./plain.gxb"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.errors, "** Error: input and output are the same file './plain.gxb'..\n");
}

TEST(InspectModes, ListShowsWhatEachFileHolds) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), smallProgram(30000));
    ASSERT_EQ(run(dir, {"-f", "-t", "Game", "-a", "Me", "in.gxb", "game.fxe"}).status, 0);
    // -d with -A 0 gives bare FXE0 data, which has no title, author or stub to list.
    ASSERT_EQ(run(dir, {"-A", "0", "-d", "in.gxb", "game.raw"}).status, 0);
    const size_t fxeSize = fs::file_size(dir.file("game.fxe"));
    const Bytes fxe = readFile(dir.file("game.fxe"));
    // The word at stub + 12 is printed as the run address; the same word less 0x0C000000 is the
    // stub length.
    const uint32_t dataStart = wordAt(fxe, fxeHeaderSize + 12);
    char address[16];
    // "0x%08X" always gives 10 characters, for example 0x0C000800, which fits in 16 with the
    // terminating zero.
    std::snprintf(address, sizeof address, "0x%08X", dataStart);

    const ProgramRun list = run(dir, {"-l", "game.fxe", "game.raw"});
    EXPECT_EQ(list.status, 0);
    const std::string stubLength = std::to_string(dataStart - 0x0C000000);
    // Crunched size is the file size less the header and the stub. For example, 20000 − 1128 −
    // 2048 = 16824.
    const std::string crunched = std::to_string(fxeSize - fxeHeaderSize - (dataStart - 0x0C000000));
    for (const std::string& line : {
             std::string("game.fxe:\n  kind          FXE\n  algorithm     FXE2\n  title         'Game'\n"
                         "  author        'Me'\n  unpacked      30000 bytes\n  header        1128 bytes\n"),
             "  stub          " + stubLength + " bytes\n  crunched      " + crunched + " bytes\n",
             std::string("  clock         132 MHz (-f)\n  run address   ") + address +
                 " (behind the stub)\n  oversize      no\n",
             std::string("\ngame.raw:\n  kind          bare\n  algorithm     FXE0\n  unpacked      30000 bytes\n"),
         }) {
        // Each block is found as one run of text, so lines within a block must be in order, but
        // the blocks may come in any order.
        EXPECT_NE(list.output.find(line), std::string::npos) << line << "\nin:\n" << list.output;
    }
}

TEST(InspectModes, TestSaysWhatItCouldCheck) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), smallProgram(20000));
    struct Case {
        std::vector<std::string> options;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"-A", "3"}, "out: OK (FXE3, FXE, 20000 bytes, CRC-32 matches)\n"},
        {{"-A", "2", "-g"}, "out: OK (FXE2, GXB, 20000 bytes; stub and structure checked; FXE2 carries no checksum)\n"},
        {{"-A", "0", "-d"}, "out: OK (FXE0, bare, 20000 bytes; structure checked; FXE0 carries no checksum)\n"},
        {{"-A", "3", "-d"}, "out: OK (FXE3, bare, 20000 bytes, CRC-32 matches)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"in.gxb", "out"});
        ASSERT_EQ(run(dir, arguments).status, 0);
        // With -q the whole output must be exactly the one line, so the wording about what could
        // be checked is compared in full.
        const ProgramRun test = run(dir, {"-q", "-T", "out"});
        EXPECT_EQ(test.status, 0);
        EXPECT_EQ(test.output, c.line);
    }
}

TEST(InspectModes, ListShowsTitlesSafelyAndTheRatioAsTheSummaryDoes) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), smallProgram(30000));
    // A title of exactly 32 characters is shown whole (the field holds no
    // terminating zero then); control bytes in an author are escaped.
    const std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // ESC, BEL and DEL must appear in the list as \x1B, \x07 and \x7F, and the plain "ok"
    // unchanged.
    const std::string author = std::string("\x1b]0;owned\x07\x7f") + "ok";
    // The title given is 36 characters; the list must show only the first 32.
    const ProgramRun crunch = run(dir, {"-t", title + "6789", "-a", author, "in.gxb", "game.fxe"});
    ASSERT_EQ(crunch.status, 0) << crunch.errors;
    // "\rCrunched P% - total N bytes": the list speaks of the same saving.
    const size_t from = crunch.output.find("Crunched ") + 9;
    const std::string saving = crunch.output.substr(from, crunch.output.find('%', from) - from);

    const ProgramRun list = run(dir, {"-q", "-l", "game.fxe"});
    EXPECT_EQ(list.status, 0);
    for (const std::string& line : {
             "  title         '" + title + "'\n",
             std::string("  author        '\\x1B]0;owned\\x07\\x7Fok'\n"),
             "  ratio         " + saving + "% saved (stub and crunched data against the unpacked size)\n",
         }) {
        EXPECT_NE(list.output.find(line), std::string::npos) << line << "\nin:\n" << list.output;
    }
    const size_t programBytes = fs::file_size(dir.file("game.fxe")) - fxeHeaderSize;
    // The total in the summary equals the file size less the FXE header.
    EXPECT_NE(crunch.output.find("% - total " + std::to_string(programBytes) + " bytes"), std::string::npos);
}

}  // namespace
