// The Windows programs with file names as Windows users type them: folders
// separated by backslashes, drive letters, spaces. The files are read and
// written where those names say, the FXE title is the input name as typed,
// and messages quote the names as typed. Under Wine the drive Z: is the root
// of the Unix file system, so a scratch folder /tmp/x is also Z:\tmp\x.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fwtool/romsplice_runs.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The name of a Unix path on Wine's drive Z:.
std::string onDriveZ(const fs::path& path) {
    // Prefixing the drive and turning every slash into a backslash makes /tmp/x into Z:\tmp\x, the
    // name Wine gives that folder.
    std::string name = "Z:" + path.string();
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    return name;
}

// Takes the 32 bytes at `offset` and cuts them at the first NUL; with no NUL all 32 bytes are
// kept. The caller must make sure offset + 32 lies within the header.
std::string textField(const Bytes& header, size_t offset) {
    std::string text(header.begin() + offset, header.begin() + offset + 32);
    return text.substr(0, text.find('\0'));
}

// Every test here is skipped unless the programs run under Wine; both folders have a space in
// their name, so each name must reach the program as one argument.
class WindowsPaths : public testing::Test {
protected:
    void SetUp() override {
        if (!programsRunUnderWine()) GTEST_SKIP() << "Windows file names mean something only to the Windows build";
        fs::create_directories(scratch.path() / "sub dir");
        fs::create_directories(scratch.path() / "out dir");
    }
    ScratchDir scratch;
};

TEST_F(WindowsPaths, BackslashesAndSpacesInRelativeNames) {
    writeFile(scratch.path() / "sub dir" / "in put.gxb", dataFile("newlib-libc-thumb.gxb"));

    // The working folder is the scratch folder, so these backslash names are relative to it.
    const ProgramRun typed = runPressling({"sub dir\\in put.gxb", "out dir\\out put.fxe"}, scratch.path().string());
    ASSERT_EQ(typed.status, 0) << typed.errors;
    EXPECT_EQ(typed.errors, "");
    const Bytes fxe = readFile(scratch.path() / "out dir" / "out put.fxe");
    // Checked first so that the title field read below lies inside the file.
    ASSERT_GT(fxe.size(), 1128u);
    EXPECT_EQ(textField(fxe, 12), "sub dir\\in put.gxb") << "the title is the input name as typed";

    // The same file with the same title through forward slashes.
    const ProgramRun slashes = runPressling({"-t", "sub dir\\in put.gxb", "sub dir/in put.gxb", "out dir/slashes.fxe"},
                                            scratch.path().string());
    ASSERT_EQ(slashes.status, 0) << slashes.errors;
    // The two outputs can match byte for byte only because -t sets the title to the backslash
    // spelling; without it, the title would be the input name as typed with slashes.
    EXPECT_EQ(readFile(scratch.path() / "out dir" / "slashes.fxe"), fxe);
}

TEST_F(WindowsPaths, DriveLetterNamesForEveryOutputKind) {
    const Bytes program = dataFile("newlib-libc-thumb.gxb");
    writeFile(scratch.path() / "sub dir" / "in put.gxb", program);
    const std::string input = onDriveZ(scratch.path() / "sub dir" / "in put.gxb");
    for (const char* mode : {"-g", "-d"}) {
        SCOPED_TRACE(mode);
        const std::string output = onDriveZ(scratch.path() / "out dir" / "out put.bin");
        // No working folder is given, so only the absolute Z: names can lead the program to the
        // files; the output must equal that of a run with relative Unix names.
        const ProgramRun windows = runPressling({mode, input, output});
        ASSERT_EQ(windows.status, 0) << windows.errors;
        const ProgramRun unix = runPressling({mode, "sub dir/in put.gxb", "unix.bin"}, scratch.path().string());
        ASSERT_EQ(unix.status, 0) << unix.errors;
        EXPECT_EQ(readFile(scratch.path() / "out dir" / "out put.bin"), readFile(scratch.path() / "unix.bin"));
    }
    // Both modes only read the input, so it must still hold the program as written.
    EXPECT_EQ(readFile(scratch.path() / "sub dir" / "in put.gxb"), program);
}

TEST_F(WindowsPaths, MessagesQuoteTheNamesAsTyped) {
    const std::string missing = onDriveZ(scratch.path() / "sub dir" / "no such.bin");
    const ProgramRun run = runPressling({"-d", missing, "out dir\\out.bin"}, scratch.path().string());
    EXPECT_EQ(run.status, 1);
    // All three error lines must quote the missing input in its drive-letter spelling, exactly as
    // it was passed.
    EXPECT_EQ(run.errors, "vikaa freaderissa!\n** Error: failed to open file '" + missing +
                              "'..\n** Error: cannot open '" + missing + "': No such file or directory\n");

    // One file under two spellings is still one file.
    writeFile(scratch.path() / "in.bin", randomBytes(500, 8));
    const ProgramRun same =
        runPressling({"-d", onDriveZ(scratch.path() / "in.bin"), ".\\in.bin"}, scratch.path().string());
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.errors, "** Error: input and output are the same file '.\\in.bin'..\n");
    // Calling randomBytes again with seed 8 is expected to give the bytes written above, so this
    // shows the input was left untouched.
    EXPECT_EQ(readFile(scratch.path() / "in.bin"), randomBytes(500, 8));
}

TEST_F(WindowsPaths, RomspliceSplitsAndLinksThroughWindowsNames) {
    const Bytes bios = randomBytes(biosBytes, 9);
    const Bytes menu = randomBytes(3000, 10);
    writeFile(scratch.path() / "sub dir" / "fw image.bin", makeImage(bios, menu));
    const std::string image = onDriveZ(scratch.path() / "sub dir" / "fw image.bin");

    // -s splits the image into the parts named by -b and -m; the output names are relative
    // backslash names.
    const ProgramRun split =
        runRomsplice({"-b", "out dir\\bios part.bin", "-m", "out dir\\menu part.gxb", "-s", image}, scratch);
    ASSERT_EQ(split.status, 0) << split.output;
    EXPECT_NE(split.output.find("file: " + image + " loaded (524288 bytes).\n"), std::string::npos) << split.output;
    EXPECT_NE(split.output.find("file: out dir\\bios part.bin saved (32768 bytes).\n"), std::string::npos);
    EXPECT_EQ(readFile(scratch.path() / "out dir" / "bios part.bin"), bios);
    EXPECT_EQ(readFile(scratch.path() / "out dir" / "menu part.gxb"), menu);

    const std::string linked = onDriveZ(scratch.path() / "out dir" / "linked fw.bin");
    // -l joins the parts into the drive-letter output, which must equal the image built from the
    // same parts, so splitting then linking gives back the original.
    const ProgramRun link =
        runRomsplice({"-b", "out dir\\bios part.bin", "-m", "out dir\\menu part.gxb", "-l", linked}, scratch);
    ASSERT_EQ(link.status, 0) << link.output;
    EXPECT_EQ(readFile(scratch.path() / "out dir" / "linked fw.bin"), makeImage(bios, menu));
}

}  // namespace
