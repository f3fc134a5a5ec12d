/*
 * Builds a GXB image whose header words state its length, with content that repeats every 1024
 * bytes.
 */
#include "support/test_programs.h"

namespace {

// Stores value little-endian, low byte first.
void putWord(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes smallProgram(uint32_t length) {
    Bytes bytes = randomBytes(length, 5);
    for (size_t i = 1024; i < length; ++i) bytes[i] = bytes[i % 1024];
    putWord(bytes, 0, 0xEA000005);
    putWord(bytes, 4, 0x0C000000);
    for (size_t offset = 8; offset <= 24; offset += 4) putWord(bytes, offset, 0x0C000000 + length);
    return bytes;
}
