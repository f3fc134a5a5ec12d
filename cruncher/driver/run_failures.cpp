/*
 * Turns each run failure into the lines it prints on standard error, chosen in a single switch.
 * Simple failures print a fixed line. Failures about a file add a second line that names the file
 * and the system's text for the error. The numbered write failures print their numbered line first
 * and that reason line second.
 */
#include "driver/run_failures.h"

#include "container/size_limit.h"
#include "driver/console.h"
#include "streams/open_failure_reason.h"

namespace {

// This builds the second line; for example: "cannot write 'out.fxe': " followed by the errno text.
void reasonLine(const char* what, const FailureDetail& detail) {
    printError(std::string("** Error: cannot ") + what + " '" + detail.path + "': " + systemErrorText(detail.error));
}

void writeFailure(const char* numbered, const FailureDetail& detail) {
    printError(numbered);
    reasonLine("write", detail);
}

}  // namespace

// Each case returns after printing its lines. Nothing else happens on failure here; the caller
// decides the exit status.
void reportRunFailure(RunFailure failure, const FailureDetail& detail) {
    switch (failure) {
        case RunFailure::bonusAlgorithm: printError("Sorry.. No bonus!"); return;
        case RunFailure::unknownAlgorithm: printError("** Error: unknown compression algorithm.."); return;
        // The text is already the complete clash line from findSharedPath, so it is printed as it
        // is.
        case RunFailure::sharedPath: printError(detail.text); return;
        case RunFailure::alreadyCrunched:
            printError("** Error: '" + detail.path + "' is already crunched (" + detail.text + ")..");
            return;
        case RunFailure::fxeInput:
            printError("** Error: '" + detail.path + "' is an FXE file, not a GXB program image..");
            return;
        case RunFailure::outOfMemory: printError("** Error: not enough memory.."); return;
        case RunFailure::gxbCheck:
            printError("** Error: failed to check/fix GXB length correctness..");
            // The second line is added only when a reason was given.
            if (!detail.text.empty()) printError(detail.text);
            return;
        // Both open failures share the same two lines, so only the path tells an input from an
        // output.
        case RunFailure::openInput:
        case RunFailure::openOutput:
            printError("** Error: failed to open file '" + detail.path + "'..");
            reasonLine("open", detail);
            return;
        case RunFailure::inputTooLarge:
            printError("** Error: input file '" + detail.path + "' is too large..");
            // The megabyte count is the byte limit shifted right by 20, so any fraction of a
            // megabyte is dropped.
            printError("** Error: the largest input is " + std::to_string(largestProgramSize) + " bytes (" +
                       std::to_string(largestProgramSize >> 20) + " MB)");
            return;
        case RunFailure::inputChanged:
            printError("** Error: input file '" + detail.path + "' changed while it was read (" + detail.text +
                       " bytes); nothing was written..");
            return;
        case RunFailure::pipeOutput:
            printError("** Error: cannot write FXE or GXB output to a pipe; use -d, or a file");
            return;
        case RunFailure::dashOutput:
            printError("** Error: '-' (standard output) takes bare data only; use -d, or a file name");
            return;
        case RunFailure::selfCheck:
            printError("** Error: the crunched data does not match the input (" + detail.text + "); '" + detail.path +
                       "' left as it was..");
            return;
        case RunFailure::framingWrite: printError("** Error writing file (1).."); return;
        case RunFailure::chunkWrite: printError("** Error writing file (2).."); return;
        // Here the reason line stands alone, with no numbered line before it.
        case RunFailure::outputWrite: reasonLine("write", detail); return;
        case RunFailure::inputRead: reasonLine("read", detail); return;
        case RunFailure::stubWrite: writeFailure("** Error writing file (5)..", detail); return;
        case RunFailure::headerFix: writeFailure("** Error writing file (3)..", detail); return;
        case RunFailure::stubFinish: writeFailure("** Error writing file (4)..", detail); return;
        case RunFailure::outputCommit: writeFailure("** Error writing file (6)..", detail); return;
    }
}
