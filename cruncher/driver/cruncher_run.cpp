/*
 * Turns the command line into a run. readCommandLine fills the settings; version and help print
 * and return 0 before the banner. Redirection of console lines and quiet mode are set up before
 * the banner, so the banner obeys them. A command line that was not understood prints its mistake
 * and the usage and returns 1; test, list and unpack go to the inspect modes, and a crunch run
 * goes to crunchFile.
 */
#include "driver/cruncher_run.h"

#include <iostream>

#include "common/standard_output.h"
#include "common/version.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/crunch_steps.h"
#include "driver/inspect_modes.h"
#include "driver/path_roles.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;

// The usage text falls back to a fixed name when argv gives none.
const char* programName(int argc, char** argv) { return argc > 0 && argv[0] != nullptr ? argv[0] : "pressling"; }

}  // namespace

int runCruncher(int argc, char** argv) {
    CruncherSettings settings;
    const bool understood = readCommandLine(argc, argv, settings);
    if (understood && settings.mode == RunMode::version) {
        std::cout << "pressling " << common::releaseVersion << std::endl;
        common::noteStandardOutputWrite();
        return exitSuccess;
    }
    if (understood && settings.mode == RunMode::help) {
        printUsage(programName(argc, argv), true);
        return exitSuccess;
    }
    // A run whose output is the standard output keeps its console lines out
    // of the data.
    if (understood && isStandardOutputName(settings.outputPath)) {
        moveStandardLinesToStandardError();
    }
    if (understood && settings.quiet) quietConsole();
    printNotice("");
    printNotice("pressling v0.5c");
    printNotice("");

    if (!understood) {
        if (!settings.mistake.empty()) printError(settings.mistake);
        printUsage(programName(argc, argv));
        return exitFailure;
    }
    switch (settings.mode) {
        case RunMode::test: return runTestMode(settings.files, settings.fileCount);
        case RunMode::list: return runListMode(settings.files, settings.fileCount);
        case RunMode::unpack: return runUnpackMode(settings.inputPath, settings.outputPath);
        // Help and version have already returned above, so only a crunch run falls through to
        // crunchFile.
        case RunMode::help:
        case RunMode::version:
        case RunMode::crunch: break;
    }
    return crunchFile(settings);
}
