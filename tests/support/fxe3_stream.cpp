#include "support/fxe3_stream.h"

#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "streams/crc32.h"

std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input) {
    const uint32_t length = static_cast<uint32_t>(input.size());
    return frameFxe3(encodeFxe3(input.data(), length), length);
}

std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input, const fxe3::Settings& settings) {
    const uint32_t length = static_cast<uint32_t>(input.size());
    return frameFxe3(fxe3::encodeWithSettings(input.data(), length, settings), length);
}

void appendChecksum(std::vector<uint8_t>& stream, const uint8_t* data, uint32_t length) {
    const uint32_t crc = crc32Of(data, length);
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}
