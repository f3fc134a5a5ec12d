// Whether an output path is the process's own standard output, however the
// name reaches it (/dev/stdout, /dev/fd/1, /proc/self/fd/1, or the file or
// pipe that the shell redirected standard output to). Such a run writes its
// data there, so the lines that a program would print on standard output
// (banner, progress, summary) must go to standard error instead, or they
// would end up inside the data. And whether an output is a pipe, which
// cannot seek back to finish a header written before the data.
//
// And the GNU habit of checking the standard output before the program
// ends: a listing, a help text or a version that could not be written (a
// full disk, /dev/full, a closed descriptor's error) fails the run with the
// system's reason instead of reporting success.
#pragma once

#include <string>

namespace common {

// True when `path` names the same open file as descriptor 1.
bool isStandardOutput(const std::string& path);

// True when `path` exists and is a pipe or a socket (links followed).
bool isPipe(const std::string& path);

// True when descriptor 1 is a terminal.
bool standardOutputIsTerminal();

// Call after writing to the standard output: keeps the system's reason of
// the first failed write, for the check at the end.
void noteStandardOutputWrite();

// Makes the end of the process (a return from main or exit()) flush and
// close the standard output, and end the process with `failureStatus`
// after "<program>: cannot write standard output: <reason>" on standard
// error when that or an earlier write to it failed. Call first in main:
// the check then runs after every other clean-up that may still print.
void checkStandardOutputAtExit(const char* program, int failureStatus);

}  // namespace common
