/*
 * Reads from and writes to in-memory byte vectors through a position cursor. Both classes seek
 * through one shared helper, which accepts any target that is not negative, including targets past
 * the end.
 */
#include "support/memory_streams.h"

#include <algorithm>
#include <cstring>

int32_t MemoryInput::read(uint8_t* buffer, int32_t count) {
    // A position past the end, left there by a seek, yields 0 bytes rather than an error.
    const size_t available = position < bytes.size() ? bytes.size() - position : 0;
    // A negative count is read as zero.
    const size_t taken = std::min(available, static_cast<size_t>(std::max(count, 0)));
    if (taken > 0) std::memcpy(buffer, bytes.data() + position, taken);
    position += taken;
    return static_cast<int32_t>(taken);
}

namespace {

// Moves `position` as a seek by `offset` from `whence` does; -1 for a bad origin or target.
int32_t seekWithin(size_t& position, size_t size, int32_t offset, int32_t whence) {
    // Only whence values from seekFromStart to seekFromEnd pass, so the last branch of the choice
    // below covers seekFromEnd alone.
    if (whence < seekFromStart || whence > seekFromEnd) return -1;
    const long base = whence == seekFromStart     ? 0
                      : whence == seekFromCurrent ? static_cast<long>(position)
                                                  : static_cast<long>(size);
    // A target below zero is rejected and the position stays unchanged: at position 10, an offset
    // of -11 from the current position returns -1.
    if (base + offset < 0) return -1;
    position = static_cast<size_t>(base + offset);
    return 0;
}

}  // namespace

int32_t MemoryInput::seek(int32_t offset, int32_t whence) { return seekWithin(position, bytes.size(), offset, whence); }

int32_t MemoryOutput::write(const uint8_t* buffer, int32_t count) {
    // The vector grows to cover the write, and any gap left by an earlier seek is filled with zero
    // bytes.
    if (position + count > bytes.size()) bytes.resize(position + count);
    if (count > 0) std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(count));
    position += static_cast<size_t>(count);
    return count;
}

int32_t MemoryOutput::seek(int32_t offset, int32_t whence) {
    return seekWithin(position, bytes.size(), offset, whence);
}
