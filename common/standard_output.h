// Whether an output path is the process's own standard output, however the
// name reaches it (/dev/stdout, /dev/fd/1, /proc/self/fd/1, or the file or
// pipe that the shell redirected standard output to). Such a run writes its
// data there, so the lines that a program would print on standard output
// (banner, progress, summary) must go to standard error instead, or they
// would end up inside the data. And whether an output is a pipe, which
// cannot seek back to finish a header written before the data.
#pragma once

#include <string>

namespace common {

// True when `path` names the same open file as descriptor 1.
bool isStandardOutput(const std::string& path);

// True when `path` exists and is a pipe or a socket (links followed).
bool isPipe(const std::string& path);

}  // namespace common
