// An OutputStream that passes everything on to another one and keeps a copy
// of the bytes, at the places they were written (seeks included), so that
// the run can check what it wrote without reading the file back: the
// self-check before an output takes its final name decodes the crunched
// data from this copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

class RecordingOutput : public OutputStream {
public:
    explicit RecordingOutput(OutputStream& target) : target(target) {}

    int32_t write(const uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override { return target.flush(); }
    int32_t state() override { return target.state(); }
    int32_t tell() override { return target.tell(); }

    // The bytes written so far, as the file holds them.
    const std::vector<uint8_t>& bytes() const { return image; }

private:
    OutputStream& target;
    std::vector<uint8_t> image;
    size_t position = 0;
};
