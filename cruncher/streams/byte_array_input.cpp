/*
 * Serves reads from a byte range the caller owns, through a cursor that seek may place anywhere
 * from 0 upward, even past the end.
 */
#include "streams/byte_array_input.h"

#include <algorithm>
#include <cstring>

int32_t ByteArrayInput::read(uint8_t* buffer, int32_t count) {
    if (count <= 0) return 0;
    // The cursor is first clamped to size, because a seek may leave it past the end: with size 10
    // and position 12, take is 0 and nothing is copied.
    const size_t take = std::min(static_cast<size_t>(count), size - std::min(position, size));
    if (take > 0) std::memcpy(buffer, bytes + position, take);
    position += take;
    return static_cast<int32_t>(take);
}

int32_t ByteArrayInput::seek(int32_t offset, int32_t whence) {
    long long base = 0;
    switch (whence) {
        case seekFromStart: base = 0; break;
        case seekFromCurrent: base = static_cast<long long>(position); break;
        case seekFromEnd: base = static_cast<long long>(size); break;
        default: return -1;
    }
    const long long target = base + offset;
    if (target < 0) return -1;
    position = static_cast<size_t>(target);
    return 0;
}
