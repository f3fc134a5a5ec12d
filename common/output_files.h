// The outputs of one run, written whole or not at all, and committed
// together. An output that is a regular file, or does not exist yet, is
// written under a temporary name in the folder of the file it replaces
// (temporary_file.h) and takes its final name only when the caller commits
// the set; a failure at any point before leaves every output exactly as it
// was: the older file intact, or no file. A run with two outputs (a split
// of a firmware image) commits both or neither: each older file that a
// rename replaces is first kept under a backup name beside it (a hard link,
// or a copy where the file system has none), and put back when a later
// rename of the set fails.
//
// An output that exists and is not a regular file (a device such as
// /dev/null, a pipe, a terminal, a Windows device name) cannot be replaced:
// it is written directly. An output given through a symbolic link replaces
// the file at the link's end, so the link stays a link; an existing file's
// permission bits carry over to its replacement, and an existing file that
// may not be written is refused, as opening it in place would refuse it; a
// file without write permission for its owner is refused even for root,
// as gzip and xz keep such a file.
//
// Temporaries are removed when the process is interrupted
// (interrupt_cleanup.h) and when the set is discarded or destroyed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace common {

class OutputFiles {
public:
    OutputFiles();
    ~OutputFiles();  // discards what was not committed

    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Opens the output `path` for binary writing. Returns nullptr on failure,
    // with the system's error number in `error`.
    std::FILE* open(const std::string& path, int& error);

    // Flushes `file` to the disk and closes it. An output that is not
    // `complete`, or whose flush or close fails, has its temporary removed
    // at once; a complete one waits for commit. Returns false when the flush
    // or close failed, with the system's error number in `error`.
    bool finish(std::FILE* file, bool complete, int& error);

    // Gives every complete output its final name, all or none: on a failed
    // rename the outputs renamed before it get their older files back, and
    // `failedPath` (as the caller named it) and `error` say what failed.
    bool commit(std::string& failedPath, int& error);

    // Removes every temporary not committed; returns the names (as the
    // caller gave them) of the complete outputs that were dropped.
    std::vector<std::string> discard();

private:
    struct Output {
        std::string path;                 // as the caller named it
        std::filesystem::path target;     // the file replaced, links followed
        std::filesystem::path temporary;  // empty for a direct output
        int registration = -1;            // the interrupt clean-up's slot
        std::FILE* stream = nullptr;      // while open
        bool complete = false;            // closed with all its bytes
        bool restored = false;            // renamed, then put back by a failed commit
    };

    void removeTemporary(Output& output);

    std::vector<Output> outputs;
};

}  // namespace common
