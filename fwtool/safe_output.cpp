#include "safe_output.h"

#include <cerrno>
#include <cstdlib>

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

void discardOutputs() {
    for (const std::string& path : outputs().discard()) say("error: %s left as it was.\n", path.c_str());
}

}  // namespace romsplice
