// An output file that is written whole or not at all. The bytes go to a
// temporary file beside the final one, which is renamed over the final name
// only once everything, the last flush and the close included, has
// succeeded. After any failure the final path is exactly as it was before
// the run (an older file intact, or no file) and the temporary file is gone.
//
// An output that exists and is not a regular file (a device such as
// /dev/null or /dev/stdout, a pipe) cannot be replaced by a rename; it is
// written directly. An output that is a symbolic link to a regular file is
// replaced at the link's target, so the link stays a link; an existing
// file's permission bits carry over to its replacement, and an existing file
// that may not be written is refused, as an open for writing would refuse it.
#pragma once

#include <string>

#include "streams/fwriter.h"

class WholeFileOutput {
public:
    explicit WholeFileOutput(std::string finalPath);
    ~WholeFileOutput();  // removes the temporary file unless committed

    WholeFileOutput(const WholeFileOutput&) = delete;
    WholeFileOutput& operator=(const WholeFileOutput&) = delete;

    // Opens `writer` (create or truncate) on the temporary file, or on the
    // final path when that is written directly. False when it cannot be
    // opened; `lastError()` then tells why.
    bool open(fwriter& writer);

    // Flushes and closes `writer`, then puts the file in place. False on any
    // failure, after which the final path is as before the run.
    bool commit(fwriter& writer);

    // The system's error number of the last failure (0 when none).
    int lastError() const { return systemError; }

private:
    void discard();

    fwriter* openedWriter = nullptr;
    std::string finalPath;
    std::string temporaryPath;  // empty when written directly
    bool direct = false;
    bool committed = false;
    int systemError = 0;
};
