// Running a line of the POSIX shell in a scratch folder, for tests that need
// what a user's shell does around a program: pipes, redirections, limits,
// fault injection by strace. They skip where the programs run under Wine.
#pragma once

#include <string>

#include "support/run_program.h"

// Runs `script` with /bin/sh -c in `workingDir`. The script finds the
// programs under test in $PRESSLING and $ROMSPLICE_BINARY where the caller
// puts them there (shellQuoted).
ProgramRun runShell(const std::string& script, const std::string& workingDir);

// `text` in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// True when strace is installed and may trace here.
bool straceWorks();
