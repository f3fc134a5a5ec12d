// An OutputStream over a byte vector, whose n-th write can be made to fail.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

// Keeps every write in `bytes` at a seekable position, and breaks for good at the write numbered
// failingWrite: with failingWrite 3, writes 1 and 2 succeed, write 3 returns -1, and every later
// write, seek, flush and tell fails too.
class MemoryOutput : public OutputStream {
public:
    std::vector<uint8_t> bytes;
    int failingWrite = 0;  // 1-based number of the write that fails; 0 = none
    int writes = 0;

    int32_t write(const uint8_t* buffer, int32_t count) override {
        // writes counts every call, including the calls after the stream broke.
        if (++writes == failingWrite || broken) {
            broken = true;
            return -1;
        }
        // Writing past the end grows the vector, so a seek beyond the end followed by a write
        // leaves zero bytes in the gap.
        if (bytes.size() < position + count) bytes.resize(position + count);
        std::copy_n(buffer, count, bytes.begin() + static_cast<std::ptrdiff_t>(position));
        position += count;
        return count;
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        if (broken) return -1;
        if (whence == seekFromStart)
            position = offset;
        else if (whence == seekFromCurrent)
            position += offset;
        else if (whence == seekFromEnd)
            position = bytes.size() + offset;
        else
            return -1;
        // A successful seek returns 0, not the new position.
        return 0;
    }
    int32_t flush() override { return broken ? -1 : 0; }
    int32_t state() override { return broken ? streamBroken : 0; }
    int32_t tell() override { return broken ? -1 : static_cast<int32_t>(position); }

private:
    size_t position = 0;
    bool broken = false;
};
