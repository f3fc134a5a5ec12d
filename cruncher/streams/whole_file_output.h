// An output file that is written whole or not at all, on the output set
// that both programs share (common/output_files.h). The bytes go to a
// temporary file beside the final one, created exclusively when the first
// byte is written, which is flushed to the disk and renamed over the final
// name only once everything, the last flush and the close included, has
// succeeded. After any failure, and after an interrupt (Ctrl-C, SIGTERM,
// SIGHUP, a closed pipe), the final path is exactly as it was before the
// run (an older file intact, or no file) and the temporary file is gone.
//
// The standard output ("-", /dev/stdout, or the file the shell redirected
// it to) is written through descriptor 1 as it is; an output that exists and
// is not a regular file (a device such as /dev/null, a pipe) cannot be
// replaced by a rename and is written directly. A symbolic link at the
// output's name is replaced by the new file, never written through; an
// existing file's permission bits carry over to its replacement, and an
// existing file that may not be written is refused, as an open for writing
// would refuse it.
#pragma once

#include <string>
#include <vector>

#include "common/output_files.h"
#include "streams/fwriter.h"

class WholeFileOutput {
public:
    explicit WholeFileOutput(std::string finalPath);
    // Removes the temporary file unless committed. The writer given to open
    // must still exist: its stream is taken back and closed here.
    ~WholeFileOutput();

    WholeFileOutput(const WholeFileOutput&) = delete;
    WholeFileOutput& operator=(const WholeFileOutput&) = delete;

    // Opens `writer` on the temporary file, or on the final path when that
    // is written directly. False when it cannot be opened; `lastError()`
    // then tells why.
    bool open(fwriter& writer);

    // Flushes and closes `writer`, then puts the file in place. False on any
    // failure, after which the final path is as before the run.
    bool commit(fwriter& writer);

    // Closes `writer` and removes the temporary file: the final path stays
    // as it was.
    void discard(fwriter& writer);

    // The system's error number of the last failure (0 when none).
    int lastError() const { return systemError; }

    // Files that could not be removed, a folder that could not be synced:
    // one line each, for the run to warn about (common/output_files.h).
    std::vector<std::string> takeWarnings();

private:
    common::OutputFiles files{true};  // "-" is the standard output
    fwriter* openedWriter = nullptr;  // holds the stream until commit or discard
    std::string finalPath;
    int systemError = 0;
};
