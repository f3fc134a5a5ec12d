// The FXE and GXB output of the pressling program around the crunched data:
// header, title defaulting, icons, size fix-up, and inputs longer than their
// GXB header states.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "container/gp_logo.h"
#include "support/bmp_fixture.h"
#include "support/header_run.h"
#include "support/run_program.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace {

namespace fs = std::filesystem;

// Reads the 32-byte field at offset and stops at the first zero; a field filled to all 32
// characters has no zero, so find returns npos and substr keeps all 32.
std::string textField(const Bytes& header, size_t offset) {
    std::string text(header.begin() + offset, header.begin() + offset + 32);
    return text.substr(0, text.find('\0'));
}

// from must not be past bytes.size().
Bytes tail(const Bytes& bytes, size_t from) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
}

class FxeOutput : public testing::Test {
protected:
    ScratchDir scratch;
    // The program runs with the scratch directory as its working directory, so relative arguments
    // such as "prog.gxb" and "out.fxe" resolve inside it.
    ProgramRun run(const std::vector<std::string>& arguments) {
        return runPressling(arguments, scratch.path().string());
    }
    Bytes output(const std::string& name) { return readFile(scratch.path() / name); }
    void input(const std::string& name, const Bytes& bytes) {
        // Creates the parent folders for nested names such as "sub/prog.gxb" before writing.
        fs::create_directories((scratch.path() / name).parent_path());
        writeFile(scratch.path() / name, bytes);
    }
};

TEST_F(FxeOutput, DefaultHeaderTitleIsTheInputPathAsTypedAndSizesAreFixed) {
    const struct {
        const char* inputPath;
        const char* title;
    } cases[] = {
        {"prog.gxb", "prog.gxb"},
        {"sub/prog.gxb", "sub/prog.gxb"},
        {"./a-folder-with-a-long-name/prog.gxb", "./a-folder-with-a-long-name/prog"},
    };
    // The last case is 36 characters long, so its title keeps only the first 32, which ends at
    // "prog" and drops ".gxb".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputPath);
        input(c.inputPath, smallProgram(6000));
        const ProgramRun result = run({c.inputPath, "out.fxe"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        const Bytes fxe = output("out.fxe");
        ASSERT_GT(fxe.size(), 1128u);
        EXPECT_EQ(std::string(fxe.begin(), fxe.begin() + 4), "fxe ");
        EXPECT_EQ(textField(fxe, 12), c.title);
        EXPECT_EQ(Bytes(fxe.begin() + 44, fxe.begin() + 76), Bytes(32, 0));
        // Both size words hold the number of bytes after the 1128-byte header.
        EXPECT_EQ(wordAt(fxe, 4), fxe.size() - 1128);
        EXPECT_EQ(wordAt(fxe, 1116), fxe.size() - 1128);
        // Offsets 92 to 1116 hold the icon; with no icon options this is the default logo.
        EXPECT_EQ(Bytes(fxe.begin() + 92, fxe.begin() + 1116), Bytes(GPlogo.begin(), GPlogo.end()));
    }
}

TEST_F(FxeOutput, TitleAuthorAndIconsFromTheCommandLine) {
    input("prog.gxb", smallProgram(6000));
    const Bytes raw = randomBytes(1024, 3);
    input("icon.raw", raw);
    input("icon.bmp", makeBmp(BmpShape{}));

    const ProgramRun result =
        run({"-t", "My Game", "-a", "Someone", "-b", "icon.bmp", "-B", "icon.raw", "prog.gxb", "out.fxe"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    const Bytes fxe = output("out.fxe");
    ASSERT_GT(fxe.size(), 1128u);
    EXPECT_EQ(textField(fxe, 12), "My Game");
    EXPECT_EQ(textField(fxe, 44), "Someone");
    EXPECT_EQ(Bytes(fxe.begin() + 92, fxe.begin() + 1116), raw);
}

TEST_F(FxeOutput, RefusedIconEndsTheRunWithItsMessage) {
    input("prog.gxb", smallProgram(6000));
    input("bad.bmp", Bytes(100, 'x'));
    const ProgramRun result = run({"-b", "bad.bmp", "prog.gxb", "out.fxe"});
    EXPECT_EQ(result.errors, "** Error: Not a BMP file..\n");
    // A refused icon stops the run before any output file is left behind.
    EXPECT_FALSE(fs::exists(scratch.path() / "out.fxe"));
}

TEST_F(FxeOutput, GxbOutputIsTheFxeOutputWithoutItsHeader) {
    input("prog.gxb", smallProgram(6000));
    ASSERT_EQ(run({"prog.gxb", "out.fxe"}).status, 0);
    ASSERT_EQ(run({"-g", "prog.gxb", "out.gxb"}).status, 0);
    const Bytes fxe = output("out.fxe");
    const Bytes gxb = output("out.gxb");
    ASSERT_GT(fxe.size(), 1128u);
    // -g writes the same crunched data as the FXE, only without the 1128-byte header.
    EXPECT_EQ(gxb, tail(fxe, 1128));
}

TEST_F(FxeOutput, LongerInputIsCrunchedToItsStatedLengthAndLeftAsItIs) {
    const Bytes exact = smallProgram(6000);
    Bytes longer = exact;
    // 880 bytes go beyond the length that the GXB header states.
    const Bytes extra = randomBytes(880, 77);
    longer.insert(longer.end(), extra.begin(), extra.end());
    input("exact/prog.gxb", exact);
    input("longer/prog.gxb", longer);
    input("readonly/prog.gxb", longer);
    // The read-only copy shows that the run needs no write access to its input; the check on
    // output(path) below shows the input is left unchanged.
    fs::permissions(scratch.path() / "readonly/prog.gxb", fs::perms::owner_read);

    const ProgramRun reference = run({"-t", "prog", "exact/prog.gxb", "exact.fxe"});
    ASSERT_EQ(reference.status, 0);
    // The warning is printed to standard output, not standard error, so a clean run is checked
    // there.
    EXPECT_EQ(reference.output.find("longer than stated"), std::string::npos);
    for (const char* folder : {"longer", "readonly"}) {
        SCOPED_TRACE(folder);
        const std::string path = std::string(folder) + "/prog.gxb";
        const ProgramRun result = run({"-t", "prog", path, "out.fxe"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_NE(result.output.find("++ Warning - file is longer than stated in the GXB header -> truncating..\n"),
                  std::string::npos);
        // The extra bytes are dropped, so the output equals the output from the exact-length
        // input.
        EXPECT_EQ(output("out.fxe"), output("exact.fxe"));
        EXPECT_EQ(output(path), longer);
    }
}

TEST_F(FxeOutput, UncheckableInputStopsTheRunButNotWithRawOutput) {
    const Bytes program = smallProgram(100);
    // 27 bytes are one short of the 28-byte GXB header, so the length cannot be checked.
    input("short.gxb", Bytes(program.begin(), program.begin() + 27));
    const ProgramRun checked = run({"short.gxb", "out.fxe"});
    EXPECT_EQ(checked.errors,
              "** Error: failed to check/fix GXB length correctness..\n"
              "** Error: 'short.gxb' is shorter than a GXB header (28 bytes)\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "out.fxe"));

    // -d writes raw crunched data starting with "FXP2", and no GXB length check takes place.
    const ProgramRun raw = run({"-d", "short.gxb", "out.raw"});
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.errors, "");
    const Bytes data = output("out.raw");
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "FXP2");
}

}  // namespace
