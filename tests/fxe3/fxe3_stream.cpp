/*
 * Wraps an FXE3-encoded stream in a frame: the four magic bytes, the uncompressed length as a
 * little-endian 32-bit word, the stream, then zero padding to a multiple of four. crunchFxe3
 * encodes and frames in one call, with default or given settings.
 */
#include "fxe3_stream.h"

#include "engines/fxe3_encoder.h"
#include "engines/fxe3_internal.h"
#include "streams/crc32.h"

std::vector<uint8_t> frameFxe3(const std::vector<uint8_t>& stream, uint32_t length) {
    std::vector<uint8_t> out;
    out.reserve(8 + stream.size() + 3);
    for (uint8_t b : {uint8_t{'F'}, uint8_t{'X'}, uint8_t{'P'}, uint8_t{'3'}}) out.push_back(b);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), stream.begin(), stream.end());
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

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
