// romsplice's switches: the banner, the usage text, every refused command
// line, and how accepted switches combine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fwtool/romsplice_runs.h"

namespace {

size_t filesIn(const ScratchDir& dir) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
    return count;
}

const std::string zeroInfo =
    "firmware: unknown\n"
    "bios:     unknown\n"
    "menu:     unknown\n";

const std::string zeroChecksums =
    "firmware checksum: 8a99f553\n"
    "bios checksum:     fee00359\n"
    "menu checksum:     24200be5\n";

}  // namespace

TEST(RomspliceCommandLine, NoArgumentsPrintsBannerAndUsage) {
    ScratchDir dir;
    const ProgramRun run = runRomsplice({}, dir);
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output, bannerText() + usageText());
    EXPECT_EQ(run.errors, "");
}

TEST(RomspliceCommandLine, BadCommandLinesPrintErrorAndUsage) {
    const std::string name160(160, 'n');
    const std::string name132(132, 'n');
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"fw.bin"}, "error: unknown action \"fw.bin\""},
        {{"-v", "fw.bin"}, "error: unknown action \"fw.bin\""},
        {{"-i", "fw.bin", "extra"}, "error: unknown action \"extra\""},
        {{""}, "error: unknown action \"\""},
        {{"-x"}, "error: unknown switch \"-x\""},
        {{"-"}, "error: unknown switch \"-\""},
        {{"-X"}, "error: unknown switch \"-X\""},
        // The first error stops the walk: the later switch is never read.
        {{"-q", "-z"}, "error: unknown switch \"-q\""},
        // A switch that needs a value, given last.
        {{"-i"}, "error: switch \"-i\" needs a value"},
        {{"-s"}, "error: switch \"-s\" needs a value"},
        {{"-l"}, "error: switch \"-l\" needs a value"},
        {{"-v", "-b"}, "error: switch \"-b\" needs a value"},
        {{"-menu"}, "error: switch \"-menu\" needs a value"},
        // Names that do not fit their buffers are refused, not cut.
        {{"-i", name160}, "error: name \"" + name160 + "\" longer than 159 characters"},
        {{"-l", name160}, "error: name \"" + name160 + "\" longer than 159 characters"},
        {{"-b", name160}, "error: name \"" + name160 + "\" longer than 159 characters"},
        {{"-m", name132}, "error: name \"" + name132 + "\" longer than 131 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScratchDir dir;
        const ProgramRun run = runRomsplice(c.arguments, dir);
        EXPECT_EQ(run.status, failureStatus);
        EXPECT_EQ(run.output, bannerText() + c.error + "\n\n" + usageText());
        EXPECT_EQ(filesIn(dir), 0u) << "no action may run";
    }
}

TEST(RomspliceCommandLine, VerboseAloneShowsInfoOnDefaultImage) {
    ScratchDir dir;
    writeFile(dir.file("fw.bin"), Bytes(100, 0));
    const ProgramRun run = runRomsplice({"-v"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (100 bytes).\n" + zeroChecksums + zeroInfo);
}

TEST(RomspliceCommandLine, AcceptedSwitchesCombine) {
    const std::string name159(159, 'f');
    const std::string name131(131, 'm');
    struct Case {
        std::vector<std::string> arguments;
        std::string output;  // after the banner
        int status = 0;
    };
    const std::vector<Case> cases = {
        // Only the second character counts.
        {{"-verbose", "-info", "fw.bin"}, "file: fw.bin loaded (100 bytes).\n" + zeroChecksums + zeroInfo},
        // The last of -i, -s and -l sets both the file and the action.
        {{"-s", "other.bin", "-i", "fw.bin"}, "file: fw.bin loaded (100 bytes).\n" + zeroInfo},
        {{"-i", "other.bin", "-i", "fw.bin"}, "file: fw.bin loaded (100 bytes).\n" + zeroInfo},
        // A value is taken as it is, even when it looks like a switch.
        {{"-b", "-v", "-i", "fw.bin"}, "file: fw.bin loaded (100 bytes).\n" + zeroInfo},
        // Names as long as the buffers hold, used in full (the zero length
        // word of this image makes the menu save fail, naming the file, and
        // the bios file is then not kept).
        {{"-i", name159}, "file: " + name159 + " loaded (100 bytes).\n" + zeroInfo},
        {{"-m", name131, "-s", "fw.bin"},
         "file: fw.bin loaded (100 bytes).\n"
         "firmware: unknown\n"
         "bios:     unknown\n"
         "menu:     unknown\n"
         "error: couldnt save " +
             name131 +
             ".\n"
             "error: bios.bin left as it was.\n",
         failureStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        ScratchDir dir;
        writeFile(dir.file("fw.bin"), Bytes(100, 0));
        writeFile(dir.file(name159), Bytes(100, 0));
        const ProgramRun run = runRomsplice(c.arguments, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, bannerText() + c.output);
    }
}

namespace {

TEST(RomspliceCommandLine, HelpAndVersionAreAnswered) {
    ScratchDir dir;
    for (const char* option : {"-h", "--help"}) {
        const ProgramRun help = runRomsplice({option}, dir);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.output, bannerText() + usageText());
    }
    for (const char* option : {"-V", "--version"}) {
        const ProgramRun version = runRomsplice({"-i", "fw.bin", option}, dir);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.output, "romsplice 0.7.0\n");
    }
}

}  // namespace
