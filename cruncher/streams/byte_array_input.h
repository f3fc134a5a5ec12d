// An InputStream over bytes already in memory: how the engines read an
// input that the run has read whole (streams/input_file.h). It answers
// reads exactly as a file of those bytes would, so an engine's output does
// not depend on where its input comes from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "streams/stream_interfaces.h"

class ByteArrayInput : public InputStream {
public:
    // The bytes stay the caller's and must outlive the stream.
    ByteArrayInput(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}

    int32_t read(uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override { return 0; }
    int32_t state() override { return position >= size ? streamEnd : 0; }
    int32_t tell() override { return static_cast<int32_t>(position); }

private:
    const uint8_t* bytes;
    size_t size;
    size_t position = 0;
};
