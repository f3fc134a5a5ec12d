/*
 * Checks that crunched data decodes back to a given input, by decoding a copy in memory and
 * comparing the result. A decoder exception, a wrong length or the first differing byte each
 * become a reason text; a match gives an empty text.
 */
#include "driver/self_check.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "decoders/crunched_data_decoder.h"

std::string unpacksTo(const uint8_t* crunched, size_t size, const uint8_t* expected, size_t length) {
    std::vector<uint8_t> unpacked;
    try {
        unpacked = decodeCrunchedData(std::vector<uint8_t>(crunched, crunched + size));
    } catch (const std::runtime_error& fault) {
        return std::string("it does not unpack: ") + fault.what();
    }
    if (unpacked.size() != length) {
        return "it unpacks to " + std::to_string(unpacked.size()) + " bytes instead of " + std::to_string(length);
    }
    // Empty input matches without a memcmp call. The mismatch search runs only after a difference
    // has been found, to report its offset.
    if (length == 0 || std::memcmp(unpacked.data(), expected, length) == 0) return "";
    const auto difference = std::mismatch(unpacked.begin(), unpacked.end(), expected);
    if (difference.first != unpacked.end()) {
        return "it unpacks to other bytes (the first difference at offset " +
               std::to_string(difference.first - unpacked.begin()) + ")";
    }
    return "";
}
