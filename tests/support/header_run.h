// Runs writeHeader into memory and keeps what it wrote and printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "container/fxe_header.h"
#include "support/memory_output.h"
#include "support/test_files.h"

// Bundles what runWriteHeader saw: writeHeader's result, the bytes it wrote to memory, and the
// text it printed to stderr.
struct HeaderRun {
    int32_t result;
    Bytes written;
    std::string errors;

    // The 1024 icon bytes of the written header.
    Bytes icon() const { return Bytes(written.begin() + 92, written.begin() + 92 + 1024); }
};

// Stderr is captured through gtest's internal capture, and every CaptureStderr must be ended by
// GetCapturedStderr before another capture can start.
inline HeaderRun runWriteHeader(const char* title, const char* author, const char* bmpPath, const char* rawPath) {
    MemoryOutput output;
    testing::internal::CaptureStderr();
    const int32_t result = writeHeader(output, title, author, bmpPath, rawPath);
    std::string errors = testing::internal::GetCapturedStderr();
    return HeaderRun{result, output.bytes, errors};
}

// Reads a little-endian word; at throws std::out_of_range when offset + 3 lies past the end.
inline uint32_t wordAt(const Bytes& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}
