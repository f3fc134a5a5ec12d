/*
 * Forwards every call to the source, but trims each read so it stops at `limit` and treats `limit`
 * as the end for seeks from the end.
 */
#include "streams/limited_input.h"

#include <algorithm>

int32_t LimitedInput::read(uint8_t* buffer, int32_t count) {
    const int32_t position = source.tell();
    if (position < 0) return source.read(buffer, 0);
    // With limit 100, position 90 and count 64, 10 bytes are read; at or past the limit, 0 bytes
    // are read.
    const int32_t allowed = std::max(0, std::min(count, limit - position));
    return source.read(buffer, allowed);
}

int32_t LimitedInput::seek(int32_t offset, int32_t whence) {
    if (whence == seekFromEnd) return source.seek(limit + offset, seekFromStart);
    return source.seek(offset, whence);
}
