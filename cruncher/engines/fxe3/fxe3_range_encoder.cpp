/*
 * Moves low's top byte out, holding a run of 0xFF bytes back in cache until a carry settles them.
 */
#include "engines/fxe3/fxe3_range_encoder.h"

namespace fxe3 {

void RangeEncoder::shiftLow() {
    // A top byte below 0xFF, or a carry into bit 32, releases the cached byte and each pending
    // 0xFF, all plus the carry.
    if (static_cast<uint32_t>(low) < 0xFF000000u || (low >> 32) != 0) {
        const uint8_t carry = static_cast<uint8_t>(low >> 32);
        uint8_t byte = cache;
        do {
            // The very first byte is always 0 and is not stored.
            if (first) {
                first = false;
            } else {
                out.push_back(static_cast<uint8_t>(byte + carry));
            }
            byte = 0xFF;
        } while (--cacheSize != 0);
        cache = static_cast<uint8_t>(low >> 24);
    }
    ++cacheSize;
    low = (low & 0x00FFFFFF) << 8;
}

}  // namespace fxe3
