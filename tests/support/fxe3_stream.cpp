/*
 * Frames FXE3 streams the way the driver does. The streams come from encodings with default
 * settings, with given settings, or with given settings plus a table of block transforms. The file
 * also builds inputs that exercise the transforms: a table that uses every code, and a mixed input
 * with one kind of data per 64 KB block. appendChecksum closes hand-made streams with a CRC-32,
 * for tests that build streams themselves.
 */
#include "support/fxe3_stream.h"

#include <cmath>

#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "streams/crc32.h"

std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input) {
    // Input sizes are cast to 32 bits, as the encoder and the frame take them.
    const uint32_t length = static_cast<uint32_t>(input.size());
    return frameFxe3(encodeFxe3(input.data(), length), length);
}

std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input, const fxe3::Settings& settings) {
    const uint32_t length = static_cast<uint32_t>(input.size());
    return frameFxe3(fxe3::encodeWithSettings(input.data(), length, settings), length);
}

std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input, const fxe3::Settings& settings,
                                const std::vector<uint8_t>& table, uint32_t blockBits) {
    const uint32_t length = static_cast<uint32_t>(input.size());
    // The parse options are the defaults for this length, and the next argument is left empty.
    return frameFxe3(fxe3::encodeWithTransforms(input.data(), length, settings, table,
                                                fxe3::defaultParseOptions(length), {}, blockBits),
                     length);
}

std::vector<uint8_t> everyCode(size_t length, uint32_t blockBits) {
    std::vector<uint8_t> table(fxe3::transformBlocks(static_cast<uint32_t>(length), blockBits));
    // Because 3 is odd, b * 3 + 1 modulo 8 walks through all eight codes in every eight blocks:
    // blocks 0 to 7 get 1, 4, 7, 2, 5, 0, 3, 6.
    for (size_t b = 0; b < table.size(); ++b) table[b] = static_cast<uint8_t>((b * 3 + 1) % 8);
    return table;
}

std::vector<uint8_t> smoothTables() {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < 65536; ++i)
        bytes.push_back(static_cast<uint8_t>(128 + (60 + i / 2000.0) * std::sin(i / 300.0 + std::sin(i / 1700.0))));
    for (uint32_t i = 0; i < 32768; ++i) {
        // v reaches at most 256 * sqrt(65534), about 65535, so it fits the two bytes written.
        const uint32_t v = static_cast<uint32_t>(256 * std::sqrt(i * 2.0));
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    for (uint32_t i = 0; i < 16384; ++i) {
        // v falls from 40000000 / 7, about 5714285, down to about 2440, and is written as four
        // little-endian bytes.
        const uint32_t v = static_cast<uint32_t>(40000000.0 / (i + 7));
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
    uint32_t x = 12345;
    for (uint32_t i = 0; i < 16384; ++i) {
        x = x * 1103515245 + 12345;
        // Every fifth word takes top byte 0xEB with 12 pseudo-random low bits, and the rest take
        // top byte 0xE0 with 20.
        const uint32_t word = i % 5 == 0 ? 0xEB000000 | (x >> 8 & 0xFFF) : 0xE0000000 | (x >> 12 & 0xFFFFF);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    }
    // The 3001-byte tail makes the input 265145 bytes, with a partial fifth block.
    for (uint32_t i = 0; i < 3001; ++i) bytes.push_back(static_cast<uint8_t>(100 + 60 * std::cos(i / 90.0)));
    return bytes;
}

void appendChecksum(std::vector<uint8_t>& stream, const uint8_t* data, uint32_t length) {
    // The CRC is appended little-endian.
    const uint32_t crc = crc32Of(data, length);
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}
