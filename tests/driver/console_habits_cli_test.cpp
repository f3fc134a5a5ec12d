// What a run prints where: -q leaves out the banner, the progress and the
// summary but keeps warnings; a log or a pipe gets the summary line alone,
// a terminal gets the progress lines as well.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace {

const std::string banner = "\npressling v0.5c\n\n";

TEST(ConsoleHabits, QuietRunsPrintOnlyWarningsAndErrors) {
    ScratchDir dir;
    Bytes longer = smallProgram(5000);
    longer.resize(longer.size() + 10, 0);  // longer than its header states: a warning
    writeFile(dir.file("in.gxb"), longer);
    const ProgramRun quiet = runPresslingOnTerminal({"-q", "in.gxb", "out.fxe"}, dir.path().string());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.output, "++ Warning - file is longer than stated in the GXB header -> truncating..\n");
    EXPECT_EQ(quiet.errors, "");

    const ProgramRun failing = runPressling({"-q", "missing.gxb", "out.fxe"}, dir.path().string());
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.output, "");
    EXPECT_NE(failing.errors.find("** Error"), std::string::npos);
}

TEST(ConsoleHabits, LogsGetTheSummaryAloneAndTerminalsTheProgress) {
    ScratchDir dir;
    writeFile(dir.file("in.bin"), randomBytes(200000, 5));
    for (const char* algorithm : {"0", "2", "3"}) {
        SCOPED_TRACE(algorithm);
        const ProgramRun logged = runPressling({"-d", "-A", algorithm, "in.bin", "out.raw"}, dir.path().string());
        EXPECT_EQ(logged.status, 0);
        ASSERT_EQ(logged.output.rfind(banner + "\rCrunched ", 0), 0u) << logged.output;
        EXPECT_EQ(logged.output.find("Crunching"), std::string::npos);
        EXPECT_EQ(logged.output.back(), '\n');

        const ProgramRun shown =
            runPresslingOnTerminal({"-d", "-A", algorithm, "in.bin", "out.raw"}, dir.path().string());
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.output.rfind(banner + "Crunching (0/200000)", 0), 0u) << shown.output;
        EXPECT_EQ(shown.output.substr(shown.output.find("\rCrunched ")), logged.output.substr(banner.size()));
    }
}

}  // namespace
