/*
 * Reads a GXB program image's header into the four words the length check uses. The code and data
 * section lengths are found by subtracting each section's start from its end.
 */
#include "driver/gxb_header.h"

#include "streams/little_endian.h"

namespace {

int32_t signedWord(const uint8_t* bytes) { return static_cast<int32_t>(readLittleEndian32(bytes)); }

}  // namespace

int32_t GxbHeader::statedLength() const {
    // The subtraction is done unsigned, so an end before its start wraps instead of overflowing.
    // For example, code 0x1000–0x1800 and data 0x1800–0x1900 give 0x800 + 0x100 = 2304.
    const uint32_t code = static_cast<uint32_t>(codeEnd) - static_cast<uint32_t>(codeStart);
    const uint32_t data = static_cast<uint32_t>(dataEnd) - static_cast<uint32_t>(dataStart);
    return static_cast<int32_t>(code + data);
}

// The fields are words 1, 2, 3 and 5, at byte offsets 4, 8, 12 and 20. Words 0, 4 and 6 are never
// read.
GxbHeader decodeGxbHeader(const uint8_t (&bytes)[gxbHeaderSize]) {
    return GxbHeader{signedWord(bytes + 4), signedWord(bytes + 8), signedWord(bytes + 12), signedWord(bytes + 20)};
}
