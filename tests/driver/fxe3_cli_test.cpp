// FXE3 on the command line. Files written by pressling 0.6.0 (tests/data/fxe3-0.6.0, before the
// stream header could state transforms) and 0.7.0 (tests/data/fxe3-0.7.0,
// with the 1792-byte stub) stay valid: -T passes them, -l lists them as
// FXE3 and -u gives back exactly the program they were crunched from; -T
// adds to bare data of the first model that the device library does not
// decode it. The bare files hold the first bytes of sample inputs (ARM code
// with the ARM filter, Thumb code with the Thumb filter, text with none);
// the FXE and GXB files are whole sample programs, with a gap and with
// block transforms. -l shows the choices that a stream header states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_files.h"

namespace {

struct OldFile {
    const char* name;    // under tests/data
    const char* source;  // the sample input it was crunched from
    size_t bytes;        // how many of its first bytes
    const char* kind;
};

TEST(Fxe3OldFiles, TestListAndUnpackToTheirPrograms) {
    const OldFile files[] = {{"fxe3-0.6.0/arm16k.fxp3", "newlib-libcm-arm.gxb", 16384, "bare"},
                             {"fxe3-0.6.0/thumb16k.fxp3", "newlib-libc-thumb.gxb", 16384, "bare"},
                             {"fxe3-0.6.0/text8k.fxp3", "licenses.txt", 8192, "bare"},
                             {"fxe3-0.6.0/libm-arm-gap.fxe", "newlib-libm-arm-gap.gxb", 150564, "FXE"},
                             {"fxe3-0.7.0/tables-arm.fxe", "tables-arm.gxb", 165944, "FXE"},
                             {"fxe3-0.7.0/libm-arm-gap.gxb", "newlib-libm-arm-gap.gxb", 150564, "GXB"}};
    ScratchDir scratch;
    for (const OldFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = dataPath(file.name);
        const Bytes source = dataFile(file.source);
        const Bytes program(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(file.bytes));

        const ProgramRun test = runPressling({"-T", path});
        EXPECT_EQ(test.status, 0) << test.output << test.errors;
        EXPECT_NE(test.output.find("OK (FXE3, " + std::string(file.kind) + ", " + std::to_string(file.bytes)),
                  std::string::npos)
            << test.output;
        // Bare data is for the device library, which refuses the first model.
        const std::string refused =
            "CRC-32 matches; the first FXE3 model (pressling 0.6.0), which the device library does not decode: "
            "crunch the data again)\n";
        EXPECT_EQ(test.output.ends_with(refused), std::string(file.kind) == "bare") << test.output;

        const ProgramRun list = runPressling({"-l", path});
        EXPECT_EQ(list.status, 0) << list.errors;
        EXPECT_NE(list.output.find("algorithm     FXE3"), std::string::npos) << list.output;
        EXPECT_NE(list.output.find("choices       filter"), std::string::npos) << list.output;

        const ProgramRun unpack = runPressling({"-u", path, scratch.file("out.bin")});
        ASSERT_EQ(unpack.status, 0) << unpack.errors;
        EXPECT_TRUE(readFile(scratch.file("out.bin")) == program);
    }
}

TEST(Fxe3Cli, ListShowsTheChoices) {
    ScratchDir scratch;
    ASSERT_EQ(runPressling({"-d", "-A", "3", dataPath("tables-arm.gxb"), scratch.file("tables.fxp3")}).status, 0);
    const ProgramRun list = runPressling(
        {"-l", scratch.file("tables.fxp3"), dataPath("fxe3-0.6.0/thumb16k.fxp3"), dataPath("fxe3-0.6.0/arm16k.fxp3")});
    ASSERT_EQ(list.status, 0) << list.errors;
    for (const char* line :
         {"  choices       filter none, lc 0 lp 1 pb 2, blocks of 8 KB: 8 delta 1, 9 delta 2, 4 delta 4\n",
          "  choices       filter Thumb, lc 2 lp 1 pb 1, first model, no transforms\n",
          "  choices       filter ARM, lc 0 lp 2 pb 2, first model, no transforms\n"})
        EXPECT_NE(list.output.find(line), std::string::npos) << line << "\nin:\n" << list.output;
}

}  // namespace
