/*
 * Runs shell lines through /bin/sh and builds single-quoted words for them.
 */
#include "support/shell_runs.h"

ProgramRun runShell(const std::string& script, const std::string& workingDir) {
    return runProgram("/bin/sh", {"-c", script}, workingDir);
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool straceWorks() {
    // Static, so the probe runs once per process.
    static const bool works = runShell("strace -qq -e trace=none true", "").status == 0;
    return works;
}
