#include "driver/cruncher_run.h"

#include "common/standard_output.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/crunch_steps.h"
#include "driver/inspect_modes.h"

namespace {

constexpr int exitFailure = 1;

}  // namespace

int runCruncher(int argc, char** argv) {
    CruncherSettings settings;
    const bool understood = readCommandLine(argc, argv, settings);
    // A run whose output is the standard output keeps its console lines out
    // of the data.
    if (understood && settings.outputPath != nullptr && common::isStandardOutput(settings.outputPath)) {
        moveStandardLinesToStandardError();
    }
    printLine("");
    printLine("pressling v0.5c");
    printLine("");

    if (!understood) {
        printUsage(argc > 0 && argv[0] != nullptr ? argv[0] : "pressling");
        return exitFailure;
    }
    switch (settings.mode) {
        case RunMode::test: return runTestMode(settings.files, settings.fileCount);
        case RunMode::list: return runListMode(settings.files, settings.fileCount);
        case RunMode::unpack: return runUnpackMode(settings.inputPath, settings.outputPath);
        case RunMode::crunch: break;
    }
    return crunchFile(settings);
}
