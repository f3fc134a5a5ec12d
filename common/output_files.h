// The outputs of one run, written whole or not at all, and committed
// together. An output that is a regular file, or does not exist yet, is
// written under a temporary name in the folder of its name
// (temporary_file.h) and takes that name only when the caller commits the
// set; a failure at any point before leaves every output exactly as it
// was: the older file intact, or no file. The temporary is created only
// when the output is first written to (create), so that a long run that is
// killed before it writes leaves nothing behind. A run with two outputs (a
// split of a firmware image) commits both or neither: each older file that
// a rename replaces is first kept under a backup name beside it (a hard
// link, or a copy where the file system has none), and put back when a
// later rename of the set fails. When putting it back fails too, the
// output holds the new data and the backup is kept: discard says so.
//
// The output is written through its name, never through a link found
// there: a symbolic link at the output's name is replaced by the new file,
// as gzip and xz do, so that a link planted in a shared folder cannot make
// a run write over the file it points at. An existing regular file's
// permission bits carry over to its replacement, and an existing file that
// may not be written is refused, as opening it in place would refuse it; a
// file without write permission for its owner is refused even for root,
// as gzip and xz keep such a file.
//
// Two kinds of output are written directly instead. The process's own
// standard output (whatever name reaches it: /dev/stdout, /dev/fd/1, or
// the file that the shell redirected it to) is written through descriptor
// 1 as it is, at its offset and in its append mode, as `gzip -c` writes;
// it is never replaced by name, so that `>> log` keeps the log's earlier
// lines. And an output that exists and is not a regular file (a device
// such as /dev/null, a pipe, a terminal, a Windows device name) cannot be
// replaced: it is opened and written.
//
// Temporaries are removed when the process is interrupted
// (interrupt_cleanup.h) and when the set is discarded or destroyed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace common {

// An output that did not take its new data as the run meant, after a
// failed commit or a discarded set.
struct DroppedOutput {
    std::string path;  // as the caller named it
    // False: the output is as it was before the run. True: it holds the
    // new data, since putting the older file back failed.
    bool holdsNewData = false;
    std::string olderKeptAs;  // where the older file is kept (holdsNewData; empty when there was none)
    int error = 0;            // why putting it back failed (holdsNewData)
};

class OutputFiles {
public:
    // With `dashIsStandardOutput`, the name "-" is the standard output (as
    // in gzip and xz); otherwise it is a file of that name.
    explicit OutputFiles(bool dashIsStandardOutput = false);
    ~OutputFiles();  // discards what was not committed

    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Checks that `path` may be written and adds it to the set; creates
    // nothing yet. Returns the output's number for create, or -1 with the
    // system's error number in `error`.
    int prepare(const std::string& path, int& error);

    // Opens output `number` for binary writing: creates its temporary (or
    // opens the standard output or device). Returns nullptr on failure,
    // with the system's error number in `error`.
    std::FILE* create(int number, int& error);

    // prepare and create at once.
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

    // Removes every temporary not committed; returns the complete outputs
    // that were dropped (as the caller named them), and those that a failed
    // commit left holding the new data.
    std::vector<DroppedOutput> discard();

    // The warnings since the last call, one line each without an ending: a
    // temporary or backup file that could not be removed (named), a folder
    // whose renames could not be made durable after a commit (the outputs
    // have their new data; whether it would survive a power loss is not
    // known).
    std::vector<std::string> takeWarnings();

private:
    enum class Kind { replaced, standardOutput, direct };
    struct Output {
        std::string path;  // as the caller named it
        Kind kind = Kind::replaced;
        std::filesystem::path target;     // the name replaced (links not followed)
        std::filesystem::path temporary;  // while it exists
        bool carryMode = false;           // an older regular file's permissions carry over
        std::filesystem::perms mode{};    // those permissions
        int registration = -1;            // the interrupt clean-up's slot
        std::FILE* stream = nullptr;      // while open
        bool created = false;             // create was called
        bool complete = false;            // closed with all its bytes
        bool restored = false;            // renamed, then put back by a failed commit
        bool stranded = false;            // renamed, and putting the older file back failed
        std::string olderKeptAs;          // the backup of a stranded output
        int strandError = 0;
    };

    void removeTemporary(Output& output);

    bool dashIsStandardOutput;
    std::vector<Output> outputs;
    std::vector<std::string> warnings;
};

}  // namespace common
