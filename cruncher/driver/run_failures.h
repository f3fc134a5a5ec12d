// Every way a crunching run can fail, and the lines each one prints on
// standard error, in one table. The first line of a failure is the
// cruncher's established message ("** Error writing file (4).." and the
// like, which callers and scripts may match); where a file and a system
// error are known, a second line names them: "** Error: cannot
// open|read|write '<file>': <reason>".
//
// The numbered write failures: (1) the framing of the crunched data (its
// prefix, end marker or padding), (2) a chunk or the FXE3 stream, or the
// input read for them, (3) the FXE header's size fields, (4) the stub's
// parameter words, (5) the stub, (6) the last flush and rename that give
// the output its final name.
//
// Before the output takes its final name the crunched data is unpacked and
// compared with the input (driver/self_check.h); a difference fails the
// run with "** Error: the crunched data does not match the input (...);
// '<file>' left as it was..".
//
// The FXE header writer and the icon loaders report their own failures
// (container/fxe_header.h, container/icon_loaders.h), since each has many
// causes of its own.
#pragma once

#include <string>
#include <utility>

enum class RunFailure {
    bonusAlgorithm,    // -A 1
    unknownAlgorithm,  // any other algorithm than 0, 2 and 3
    sharedPath,        // two roles name one file; `text` is the clash line
    alreadyCrunched,   // `path` is ours already; `text` is its format
    fxeInput,          // `path` is an FXE file where a GXB image is due
    outOfMemory,
    gxbCheck,       // `text`, when not empty, says why
    openInput,      // `path`, `error`
    openOutput,     // `path`, `error`
    inputTooLarge,  // `path`: larger than the one size limit
    inputChanged,   // `path` gave other bytes than it had: `text` "got of expected"
    pipeOutput,     // FXE or GXB output named a pipe
    dashOutput,     // FXE or GXB output named "-", the standard output
    selfCheck,      // the data written for `path` does not unpack to the input: `text` says how
    framingWrite,   // (1); the reason line follows from the run
    chunkWrite,     // (2); likewise
    outputWrite,    // the output `path` could not be written: `error`
    inputRead,      // the input `path` could not be read: `error`
    stubWrite,      // (5) `path`, `error`
    headerFix,      // (3) `path`, `error`
    stubFinish,     // (4) `path`, `error`
    outputCommit,   // (6) `path`, `error`
};

struct FailureDetail {
    std::string path;
    int error = 0;     // errno, when the system gave one
    std::string text;  // as the failure's comment says
};

// The detail of a failure about a file, and of one told by a text.
inline FailureDetail fileFailure(std::string path, int error = 0, std::string text = {}) {
    return FailureDetail{std::move(path), error, std::move(text)};
}
inline FailureDetail textFailure(std::string text) { return FailureDetail{{}, 0, std::move(text)}; }

// Prints the lines of `failure` on standard error.
void reportRunFailure(RunFailure failure, const FailureDetail& detail = {});
