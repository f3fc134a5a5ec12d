// An OutputStream over a byte vector for the stub tests; it can be told to
// fail every write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

// Collects written bytes in a vector at a movable position. A write past the end grows the vector,
// so seeking back and writing again overwrites earlier bytes. With failWrites set, every write
// returns -1 and state reports streamFailed.
class ByteSink : public OutputStream {
public:
    std::vector<uint8_t> bytes;
    bool failWrites = false;

    int32_t write(const uint8_t* buffer, int32_t count) override {
        if (failWrites) return -1;
        // resize zero-fills, so seeking past the end and then writing leaves zeros in the gap.
        if (bytes.size() < position + count) bytes.resize(position + count);
        std::copy_n(buffer, count, bytes.begin() + static_cast<std::ptrdiff_t>(position));
        position += count;
        return count;
    }
    int32_t seek(int32_t offset, int32_t whence) override {
        position = whence == seekFromStart     ? static_cast<size_t>(offset)
                   : whence == seekFromCurrent ? position + offset
                                               : bytes.size() + offset;
        return 0;
    }
    int32_t flush() override { return 0; }
    int32_t state() override { return failWrites ? streamFailed : 0; }
    int32_t tell() override { return static_cast<int32_t>(position); }

private:
    size_t position = 0;
};
