/*
 * Adapts the shared common CRC-32 routines to romsplice's types.
 */
#include "crc32.h"

namespace romsplice {

uint32_t CRC32update(uint8_t byte, uint32_t crc) { return common::crc32Step(crc, byte); }

uint32_t CRC32(const uint8_t* data, int32_t count) {
    // Zero or negative counts return the preset.
    if (count <= 0) return 0xFFFFFFFFu;
    return common::crc32Advance(0xFFFFFFFFu, data, static_cast<size_t>(count));
}

}  // namespace romsplice
