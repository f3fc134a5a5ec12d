// Reading a crunching run's input whole into memory, once, before anything
// is crunched. Every later step (recognising our own output, the GXB check,
// the engines) sees the same bytes, so an input that a build step rewrites
// during the run cannot make the run crunch a mix of two versions, and an
// input that is no regular file (a pipe, /dev/stdin) works like any other.
// For a regular file the size measured when it was opened is checked
// against the bytes read: a file that yields fewer (or more) bytes than it
// had, or a read that fails, is an error, never a shorter input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

enum class InputLoadResult {
    loaded,
    openFailed,  // `error` says why
    readFailed,  // `error` says why
    tooLarge,    // more than the limit
    changed,     // a regular file gave another number of bytes than it had
};

struct InputLoad {
    InputLoadResult result = InputLoadResult::loaded;
    int error = 0;        // the system's error number, when it gave one
    size_t expected = 0;  // changed: the size the file had when opened
};

// Reads the file at `path` whole into `bytes`, refusing more than `limit`
// bytes. The name "-" is the standard input (as in gzip and xz; on Windows
// the only way to reach it), read in binary.
InputLoad readInputFile(const char* path, size_t limit, std::vector<uint8_t>& bytes);

// Reads `file` to its end into `bytes`. `expected` is the size that a
// regular file had when it was opened, or -1 for a stream of unknown size.
InputLoad readInputStream(std::FILE* file, long long expected, size_t limit, std::vector<uint8_t>& bytes);
