/*
 * Keeps one process-wide common::OutputFiles set behind the functions of safe_output.h and prints
 * what it reports; the first openOutput registers discardOutputs with atexit, so any exit before
 * commitOutputs removes the uncommitted temporaries and says what became of each output.
 */
#include "safe_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/output_files.h"
#include "console.h"

namespace romsplice {

namespace {

common::OutputFiles& outputs() {
    static common::OutputFiles set;
    return set;
}

void discardAtExit() { discardOutputs(); }

}  // namespace

std::FILE* openOutput(const char* path, int& error) {
    // The set exists before the clean-up is registered, so that it is
    // destroyed only after the clean-up has run.
    static const bool cleanupRegistered = (outputs(), std::atexit(discardAtExit) == 0);
    (void)cleanupRegistered;
    return outputs().open(path, error);
}

bool finishOutput(std::FILE* file, bool complete, int& error) { return outputs().finish(file, complete, error); }

bool commitOutputs(std::string& failedPath, int& error) { return outputs().commit(failedPath, error); }

void sayWarnings() {
    for (const std::string& warning : outputs().takeWarnings()) say("warning: %s.\n", warning.c_str());
}

// The message depends on the dropped output: left untouched, holding the new data with no older
// file, or holding the new data with its older file moved aside.
void discardOutputs() {
    for (const common::DroppedOutput& output : outputs().discard()) {
        if (!output.holdsNewData) {
            say("error: %s left as it was.\n", output.path.c_str());
        } else if (output.olderKeptAs.empty()) {
            say("error: %s holds the new data: it could not be removed again (%s).\n", output.path.c_str(),
                std::strerror(output.error));
        } else {
            say("error: %s holds the new data: its older file could not be put back (%s) and is kept as %s.\n",
                output.path.c_str(), std::strerror(output.error), output.olderKeptAs.c_str());
        }
    }
    // Warnings gathered while discarding are printed last.
    sayWarnings();
}

}  // namespace romsplice
