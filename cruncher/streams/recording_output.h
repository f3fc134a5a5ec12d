// An OutputStream that passes everything on to another one and keeps a copy
// of the bytes, at the places they were written (seeks included), so that
// the run can check what it wrote without reading the file back: the
// self-check before an output takes its final name decodes the crunched
// data from this copy.
//
// It can also hold the bytes back: while held, writes and seeks change only
// the copy, and release writes the copy out to the target in one go. A run
// holds what it writes before a long encoding (so that no output file
// exists meanwhile) and, for an output that cannot seek as the FXE header
// needs (the standard output, at its own offset or in append mode), until
// the end.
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
    int32_t flush() override { return held ? 0 : target.flush(); }
    int32_t state() override { return held ? 0 : target.state(); }
    int32_t tell() override;

    // From now on, keeps what is written in the copy only.
    void hold() { held = true; }
    // Writes the copy out to the target, which must be at its start, and
    // passes everything on again, from the end of the copy. Returns 0, or
    // -1 when the target failed.
    int32_t release();

    // The bytes written so far, as the file holds them.
    const std::vector<uint8_t>& bytes() const { return image; }

private:
    OutputStream& target;
    std::vector<uint8_t> image;
    size_t position = 0;
    bool held = false;
};
