/*
 * Checks the three-letter magic and, when it is present, the length word, then hands the whole
 * buffer to the decoder chosen by the fourth magic byte.
 */
#include "decoders/crunched_data_decoder.h"

#include <stdexcept>
#include <string>

#include "container/size_limit.h"

#include "decoders/fxe0_decoder.h"
#include "decoders/fxe2_decoder.h"
#include "decoders/fxe3_decoder.h"

std::vector<uint8_t> decodeCrunchedData(const std::vector<uint8_t>& crunched) {
    // Four bytes are enough to reach the dispatch; with fewer than eight the length check is
    // skipped, and each of the three decoders rejects a short prefix itself.
    if (crunched.size() < 4 || crunched[0] != 'F' || crunched[1] != 'X' || crunched[2] != 'P') {
        throw std::runtime_error("no crunched-data magic");
    }
    // A length word beyond the one size limit is refused before anything is
    // decoded: a few crafted bytes must not make the decoder fill gigabytes.
    if (crunched.size() >= 8) {
        // Read little-endian: bytes 00 00 10 00 give 0x00100000, which is 1 MB.
        const uint32_t length = static_cast<uint32_t>(crunched[4]) | static_cast<uint32_t>(crunched[5]) << 8 |
                                static_cast<uint32_t>(crunched[6]) << 16 | static_cast<uint32_t>(crunched[7]) << 24;
        if (length > largestProgramSize) {
            throw std::runtime_error("the length word states " + std::to_string(length) +
                                     " bytes, more than the largest program pressling handles (" +
                                     std::to_string(largestProgramSize) + " bytes)");
        }
    }
    switch (crunched[3]) {
        case '0': return decodeFxe0(crunched);
        case '2': return decodeFxe2(crunched);
        case '3': return decodeFxe3(crunched);
        default: throw std::runtime_error("unknown crunched-data magic");
    }
}
