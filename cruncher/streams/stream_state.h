// Translation between the standard stream state and our state bits, and of seek origins.
#pragma once

#include <ios>
#include <optional>

#include "streams/stream_interfaces.h"

inline int32_t stateBitsOf(const std::ios& stream) {
    int32_t bits = 0;
    if (stream.eof()) bits |= streamEnd;
    if (stream.rdstate() & std::ios::failbit) bits |= streamFailed;
    if (stream.bad()) bits |= streamBroken;
    return bits;
}

inline std::optional<std::ios::seekdir> seekDirectionOf(int32_t whence) {
    switch (whence) {
        case seekFromStart: return std::ios::beg;
        case seekFromCurrent: return std::ios::cur;
        case seekFromEnd: return std::ios::end;
        default: return std::nullopt;
    }
}

// A position as our int32 interface reports it: -1 when it does not fit.
inline int32_t positionAsInt32(std::streamoff position) {
    if (position < 0 || position > INT32_MAX) return -1;
    return static_cast<int32_t>(position);
}
