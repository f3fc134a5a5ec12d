#include "crc32_table.h"

namespace common {

uint32_t crc32Advance(uint32_t reg, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) reg = crc32Step(reg, bytes[i]);
    return reg;
}

}  // namespace common
