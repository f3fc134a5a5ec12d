/*
 * Runs the built pressling program end to end and checks its command line: usage mistakes, help
 * and version, refused -A values, equivalent spellings, raw output with progress and summary, and
 * failures on missing, shared, short or unwritable files. Each test writes its input into a
 * ScratchDir, runs the program through runPressling or runPresslingOnTerminal, and compares the
 * exit status, the exact standard output and standard error, and the files left behind. Expected
 * usage text comes from usageFor, fed with the name the program reports for itself. Crunched bytes
 * are checked against crunchInMemory for the same algorithm or decoded back with decodeFxe0.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "decoders/fxe0_decoder.h"
#include "support/engine_harness.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Standard output of the usage and failure cases is this banner alone; --help and the version
// options print without it.
const std::string banner = "\npressling v0.5c\n\n";

// The whole of standard error is compared against a mistake line plus this text, so an option
// added to or reworded in the program's usage must be changed here too.
std::string usageFor(const std::string& program) {
    return "Usage: " + program +
           " [-<options>] infile outfile\n"
           "Options:\n"
           "  -t string Set game title (32 chars max, default=infile)\n"
           "  -a string Set game author info (32 chars max, default='')\n"
           "  -b file   Use uncompressed .bmp file for icon (default=GPlogo)\n"
           "  -B file   Use raw .bin file for icon (default=GPlogo)\n"
           "  -g        Save outfile as GXB (default=FXE)\n"
           "  -A n      Select algorithm (0=FXE0, 2=FXE2, 3=FXE3), default=2\n"
           "  -h        Show help\n"
           "  -d        Save file as raw data (no GXB or FXE headers)\n"
           "  -f        Fast decompression (sets 132MHz clockspeed)\n"
           "  -T        Test crunched files: pressling -T file...\n"
           "  -l        List crunched files: pressling -l file...\n"
           "  -u        Unpack a crunched file: pressling -u infile outfile\n"
           "  -q        Quiet: no banner, progress or summary line\n"
           "  -V        Show the version (also --version)\n"
           "  --help    Show this help on standard output\n";
}

// Each case expects status 1, the banner alone on standard output, and on standard error the
// mistake line (empty for -h) followed by the usage.
TEST(CruncherCommandLine, UsageCasesExitWithStatusOne) {
    ScratchDir dir;
    writeFile(dir.file("in"), randomBytes(100, 1));
    // Each mistake is named on one line before the usage; -h asks for the
    // usage and gets it alone.
    struct Case {
        std::vector<std::string> arguments;
        std::string mistake;
    };
    // {"-A", "7"} shows that a missing input file is reported before the algorithm value is
    // judged, and a trailing -t with no value is still named as such.
    const std::vector<Case> cases = {
        {{"-h"}, ""},
        {{}, "pressling: missing input file\n"},
        {{dir.file("in")}, "pressling: missing output file\n"},
        {{"-x", dir.file("in"), dir.file("out")}, "pressling: unknown option -x\n"},
        {{"--frobnicate", dir.file("in"), dir.file("out")}, "pressling: unknown option --frobnicate\n"},
        {{dir.file("in"), dir.file("out"), "-t"}, "pressling: option -t needs a value\n"},
        {{"-A"}, "pressling: option -A needs a value\n"},
        {{"-A", "7"}, "pressling: missing input file\n"},
        {{"-T", "-u", dir.file("in")}, "pressling: -T, -l and -u cannot be combined\n"},
        {{"-T"}, "pressling: missing file to test\n"},
        {{"-l"}, "pressling: missing file to list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun run = runPressling(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, banner);
        EXPECT_EQ(run.errors, c.mistake + usageFor(presslingNameAsSeen()));
        // Every case fails before the output is opened, so "out" never appears.
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }
}

// --help, unlike -h, prints the usage to standard output with status 0 and no banner.
TEST(CruncherCommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const ProgramRun help = runPressling({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, usageFor(presslingNameAsSeen()));
    EXPECT_EQ(help.errors, "");
    for (const char* option : {"--version", "-V"}) {
        const ProgramRun version = runPressling({option});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.output, "pressling 0.7.0\n");
        EXPECT_EQ(version.errors, "");
    }
}

// Digit-only values ("1", "7") get a program message before the choose line and no usage; any
// other text ("-1", "3x", " 3", "") is a usage mistake, so the usage follows. The input and the
// old output "keep me" must stay unchanged either way.
TEST(CruncherCommandLine, RefusedAlgorithmsTouchNoFile) {
    ScratchDir dir;
    const Bytes input = randomBytes(100, 2);
    writeFile(dir.file("in"), input);
    writeFile(dir.file("out"), std::string("keep me"));
    struct Case {
        std::string algorithm;
        std::string message;
    };
    const std::string unknown = "** Error: unknown compression algorithm..\n";
    const auto choose = [](const std::string& value) {
        return "pressling: -A " + value + ": choose 0 (FXE0), 2 (FXE2) or 3 (FXE3)\n";
    };
    // A value that is not digits alone is a mistake named before the usage.
    const std::string usage = usageFor(presslingNameAsSeen());
    // "1" has its own line, while "7" gets the general unknown-algorithm error.
    for (const Case& c : {Case{"1", "Sorry.. No bonus!\n" + choose("1")}, Case{"7", unknown + choose("7")},
                          Case{"-1", choose("-1") + usage}, Case{"3x", choose("3x") + usage},
                          Case{" 3", choose(" 3") + usage}, Case{"", choose("") + usage}}) {
        SCOPED_TRACE(c.algorithm);
        ProgramRun run = runPressling({"-A", c.algorithm, "-d", dir.file("in"), dir.file("out")});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, banner);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(readFile(dir.file("in")), input);
        EXPECT_EQ(readFile(dir.file("out")), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    }
}

// -A takes the next argument as its value, so "in.gxb" becomes the value and only "out.fxe" is
// left as a file; the value is not digits, so the run stops with the usage.
TEST(CruncherCommandLine, FileNameTakenAsTheAlgorithmIsNamed) {
    // -A without its number takes the input's name as the value.
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), randomBytes(100, 2));
    ProgramRun run = runPressling({"-A", "in.gxb", "out.fxe"}, dir.path().string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("pressling: -A in.gxb: choose 0 (FXE0), 2 (FXE2) or 3 (FXE3)\nUsage: ", 0), 0u)
        << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.fxe"));
}

// Each spelling must write the same bytes as crunchInMemory for its algorithm on licenses.txt.
// Without -A the algorithm is 2, leading zeros ("00", "02") are accepted, "-dA" takes "00" as its
// value, and -F runs without error although the usage does not list it.
TEST(CruncherCommandLine, EquivalentSpellingsGiveTheSameOutput) {
    ScratchDir dir;
    const Bytes input = dataFile("licenses.txt");
    writeFile(dir.file("in"), input);
    struct Case {
        std::vector<std::string> arguments;
        int32_t algorithm;
    };
    const std::vector<Case> cases = {
        {{"-d", "-A", "0", "in", "a0"}, 0},
        {{"in", "a1", "-A0", "-d"}, 0},  // options after the files
        {{"-dA", "00", "in", "a2"}, 0},
        {{"-d", "-F", "-A", "0", "in", "a3"}, 0},
        {{"-gd", "-f", "-t", "title", "-A0", "in", "a4"}, 0},  // -d makes the container options idle
        {{"-d", "in", "b0"}, 2},
        {{"-d", "-A", "02", "in", "b1"}, 2},
        {{"-d", "-A", "7", "-A", "2", "in", "b2"}, 2},  // the later value wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun run = runPressling(c.arguments, dir.path().string());
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        // The output is the second file argument wherever it stands.
        std::vector<std::string> files;
        // This works because no option value in the cases ("title", "0", "00", "02", "7", "2")
        // begins with 'a' or 'b'.
        for (const auto& argument : c.arguments) {
            if (argument == "in" || argument[0] == 'a' || argument[0] == 'b') files.push_back(argument);
        }
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(readFile(dir.path() / files[1]), crunchInMemory(c.algorithm, input));
    }
}

// 25 × 16128 = 403200 bytes, so the progress line is rewritten at 161280 (10 chunks) and 322560
// (20 chunks) before the summary replaces it on the same line.
TEST(CruncherRawOutput, WritesCrunchedDataProgressAndSummary) {
    ScratchDir dir;
    // 25 chunks of 16128 bytes: the progress line is rewritten after chunks 10 and 20.
    const Bytes input = randomBytes(25 * 16128, 3);
    writeFile(dir.file("in"), input);
    ProgramRun run = runPresslingOnTerminal({"-d", "-A", "0", dir.file("in"), dir.file("out")});
    ASSERT_EQ(run.status, 0) << run.errors;
    const Bytes output = readFile(dir.file("out"));
    EXPECT_EQ(decodeFxe0(output), input);
    char saving[32];
    // 100.0 * output.size() is evaluated first, so the division is in floating point; an output of
    // 200000 bytes would print "50.4".
    std::snprintf(saving, sizeof saving, "%.3g", 100.0 - 100.0 * output.size() / input.size());
    EXPECT_EQ(run.output, banner + "Crunching (0/403200)\rCrunching (161280/403200)\rCrunching (322560/403200)" +
                              "\rCrunched " + saving + "% - total " + std::to_string(output.size()) + " bytes\n");
    EXPECT_EQ(run.errors, "");
}

// With an empty input the saving would be 0/0, so the expected "0%" shows the program prints zero
// without dividing; the 12 bytes are the "FXP" prefix with the algorithm digit and the fixed tail
// that follows.
TEST(CruncherRawOutput, EmptyInputIsTwelveBytesWithASavingOfZero) {
    ScratchDir dir;
    writeFile(dir.file("in"), Bytes{});
    for (const char* algorithm : {"0", "2"}) {
        ProgramRun run = runPresslingOnTerminal({"-d", "-A", algorithm, dir.file("in"), dir.file("out")});
        ASSERT_EQ(run.status, 0) << run.errors;
        const Bytes expected = {'F', 'X', 'P', static_cast<uint8_t>(algorithm[0]), 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
        EXPECT_EQ(readFile(dir.file("out")), expected);
        EXPECT_EQ(run.output, banner + "Crunching (0/0)\rCrunched 0% - total 12 bytes\n");
    }
}

// The three error lines are expected in this order, and the output keeps its old bytes.
TEST(CruncherFailures, MissingInputLeavesTheOutputAsItWas) {
    ScratchDir dir;
    writeFile(dir.file("out"), std::string("old"));
    ProgramRun run = runPressling({"-d", dir.file("missing"), dir.file("out")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "vikaa freaderissa!\n** Error: failed to open file '" + dir.file("missing") +
                              "'..\n** Error: cannot open '" + dir.file("missing") + "': No such file or directory\n");
    EXPECT_EQ(run.output, banner);
    EXPECT_EQ(readFile(dir.file("out")), Bytes({'o', 'l', 'd'}));
    // The directory still holds only "out", so no partial or temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}

// Neither the output nor the missing folder is created.
TEST(CruncherFailures, OutputInAMissingFolder) {
    ScratchDir dir;
    writeFile(dir.file("in"), randomBytes(50, 4));
    const std::string output = (dir.path() / "nowhere" / "out").string();
    ProgramRun run = runPressling({"-d", dir.file("in"), output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "** Error: failed to open file '" + output + "'..\n** Error: cannot open '" + output +
                              "': No such file or directory\n");
    EXPECT_FALSE(fs::exists(output));
}

// Writes to /dev/full fail with "No space left on device", so the run must end with status 1 and
// no "Crunched " summary.
TEST(CruncherFailures, FullDiskIsAnErrorWithoutSummary) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    if (programsRunUnderWine()) GTEST_SKIP() << "/dev/full is a Unix device, not one a Windows program knows";
    ScratchDir dir;
    struct Case {
        size_t inputSize;
        std::string message;
    };
    // A large output fails at a chunk write; a small one only when the last
    // buffered bytes go out at the end.
    const std::string reason = "** Error: cannot write '/dev/full': No space left on device\n";
    // The number in each message is the program's own; 400000 bytes fail at a chunk write, 100
    // bytes only at the final flush of buffered bytes.
    for (const Case& c : {Case{400000, "** Error writing file (2)..\n" + reason},
                          Case{100, "** Error writing file (6)..\n" + reason}}) {
        SCOPED_TRACE(c.inputSize);
        writeFile(dir.file("in"), randomBytes(c.inputSize, 5));
        ProgramRun run = runPressling({"-d", "-A", "0", dir.file("in"), "/dev/full"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(run.output.find("Crunched "), std::string::npos);
    }
}

// The hard link gives game.gxb a second name and "./game.gxb" a second spelling, so the refusal
// must go by the file itself, not its name, in both raw (-d) and GXB (-g) modes.
TEST(CruncherFailures, InputAsOutputIsRefusedAndKept) {
    ScratchDir dir;
    const Bytes input = randomBytes(3000, 6);
    writeFile(dir.file("game.gxb"), input);
    fs::create_hard_link(dir.file("game.gxb"), dir.file("alias.gxb"));
    struct Case {
        std::string input;
        std::string output;
    };
    for (const Case& c :
         {Case{"game.gxb", "game.gxb"}, Case{"game.gxb", "./game.gxb"}, Case{"alias.gxb", "game.gxb"}}) {
        for (const char* mode : {"-d", "-g"}) {
            SCOPED_TRACE(c.input + " -> " + c.output + " " + mode);
            ProgramRun run = runPressling({mode, c.input, c.output}, dir.path().string());
            EXPECT_EQ(run.status, 1);
            // The message names the output as it was given on the command line.
            EXPECT_EQ(run.errors, "** Error: input and output are the same file '" + c.output + "'..\n");
            EXPECT_EQ(readFile(dir.file("game.gxb")), input);
        }
    }
}

// 27 bytes is one short of the 28-byte GXB header: the default mode checks the header and writes
// nothing, while -d skips the check and writes the output.
TEST(CruncherFailures, ShortInputFailsTheProgramCheckButNotRawOutput) {
    ScratchDir dir;
    writeFile(dir.file("in"), randomBytes(27, 7));
    ProgramRun checked = runPressling({dir.file("in"), dir.file("out")});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.errors, "** Error: failed to check/fix GXB length correctness..\n** Error: '" + dir.file("in") +
                                  "' is shorter than a GXB header (28 bytes)\n");
    EXPECT_FALSE(fs::exists(dir.file("out")));

    ProgramRun raw = runPressling({"-d", dir.file("in"), dir.file("out")});
    EXPECT_EQ(raw.status, 0) << raw.errors;
    EXPECT_TRUE(fs::exists(dir.file("out")));
}

}  // namespace
