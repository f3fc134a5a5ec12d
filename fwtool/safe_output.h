// Writing output files whole or not at all, on the shared output set
// (common/output_files.h). An output that is a regular file, or does not
// exist yet, is written under a temporary name in the folder of the file it
// replaces and renamed over that file only once the whole action has
// succeeded, so that a failure at any point (a full disk, a bad menu length
// found after the bios file was written) leaves every output exactly as it
// was before the run: the older file intact, or no file. A split writes two
// outputs; both take their final names together or neither does: when the
// second rename fails, the first output's older file is put back.
//
// An output that exists and is not a regular file (a device such as
// /dev/null, a pipe, a terminal) cannot be replaced; it is written directly.
//
// Whatever ends the process through exit() removes every temporary that was
// not renamed, and says for each complete one that its file was left as it
// was; an interrupt (Ctrl-C, SIGTERM, SIGHUP) removes them too.
#pragma once

#include <cstdio>
#include <string>

namespace romsplice {

// Opens the output `path` for writing, under a temporary name when it can
// be replaced. A regular file that the process may not write is refused,
// as it would be when opened in place. Returns nullptr on failure, with
// the system's error number in `error`.
std::FILE* openOutput(const char* path, int& error);

// Closes a stream from openOutput, flushing it to the disk. An output that
// is not `complete`, or whose flush or close fails, has its temporary
// removed at once; a complete one waits for commitOutputs. Returns false
// when the flush or close failed, with the system's error number in `error`.
bool finishOutput(std::FILE* file, bool complete, int& error);

// Renames every complete temporary over its output, all or none. On a
// failed rename puts back what the earlier renames replaced, and names the
// output in `failedPath` with the system's error number in `error`.
bool commitOutputs(std::string& failedPath, int& error);

// Removes every temporary not renamed yet, printing
// "error: <path> left as it was.\n" for each complete one, and for an
// output whose older file could not be put back after a failed commit,
// that it holds the new data and where its older file is kept.
void discardOutputs();

// Prints "warning: ...\n" for each file that could not be removed, or
// folder that could not be synced, since the last call.
void sayWarnings();

}  // namespace romsplice
