#include "crc32.h"

namespace romsplice {

uint32_t CRC32update(uint8_t byte, uint32_t crc) { return (crc >> 8) ^ crc_32_tab[(crc ^ byte) & 0xFFu]; }

uint32_t CRC32(const uint8_t* data, int32_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (int32_t i = 0; i < count; ++i) crc = CRC32update(data[i], crc);
    return crc;
}

}  // namespace romsplice
