// Writing output files whole or not at all. An output that is a regular
// file, or does not exist yet, is written under a temporary name in the
// folder of the file it replaces and renamed over that file only once the
// whole action has succeeded, so that a failure at any point (a full disk,
// a bad menu length found after the bios file was written) leaves every
// output exactly as it was before the run: the older file intact, or no
// file. A split writes two outputs; both stay under their temporary names
// until both are complete, and only then are both renamed.
//
// An output that exists and is not a regular file (a device such as
// /dev/null, a pipe, a terminal) cannot be replaced; it is written directly.
//
// The temporaries of a run are kept in a list of this module. Whatever
// ends the process through exit() removes every temporary that was not
// renamed, and says for each complete one that its file was left as it was.
#pragma once

#include <cstdio>
#include <string>

namespace romsplice {

// Opens the output `path` for writing, under a temporary name when it can
// be replaced. A regular file that the process may not write is refused,
// as it would be when opened in place. Returns nullptr on failure, with
// the system's error number in `error`.
std::FILE* openOutput(const char* path, int& error);

// Closes a stream from openOutput, flushing it. An output that is not
// `complete`, or whose flush or close fails, has its temporary removed at
// once; a complete one waits for commitOutputs. Returns false when the
// flush or close failed, with the system's error number in `error`.
bool finishOutput(std::FILE* file, bool complete, int& error);

// Renames every complete temporary over its output, in the order they were
// opened. On a failed rename stops with the output's name in `failedPath`
// and the system's error number in `error`; the rest stay as they were.
bool commitOutputs(std::string& failedPath, int& error);

// Removes every temporary not renamed yet, printing
// "error: <path> left as it was.\n" for each complete one.
void discardOutputs();

}  // namespace romsplice
