// The GXB header: the first 28 bytes of a GXB program image, seven 32-bit
// little-endian words of which the check uses four.
#pragma once

#include <cstdint>

inline constexpr int32_t gxbHeaderSize = 28;

struct GxbHeader {
    int32_t codeStart;  // word 1: where the file's first byte is loaded
    int32_t codeEnd;    // word 2: just past the code section
    int32_t dataStart;  // word 3
    int32_t dataEnd;    // word 5: just past the data section

    // Bytes of code and data that the header describes, in wrapping 32-bit arithmetic.
    int32_t statedLength() const;
};

GxbHeader decodeGxbHeader(const uint8_t (&bytes)[gxbHeaderSize]);
