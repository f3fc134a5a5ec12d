/*
 * Builds a BMP file byte by byte, little-endian, from a BmpShape, so tests can vary header fields,
 * the size of the colour table and the gap before the pixels.
 */
#include "support/bmp_fixture.h"

namespace {

void put16(Bytes& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(Bytes& bytes, uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

}  // namespace

Bytes patternPixels() { return randomBytes(1024, 32); }

Bytes makeBmp(const BmpShape& shape) {
    const Bytes pixels = shape.pixels.empty() ? patternPixels() : shape.pixels;
    // This is where the pixels really start. For example, 256 colours and no gap give 14 + 40 +
    // 1024 = 1078.
    const uint32_t realOffset = 14 + 40 + shape.colourCount * 4 + shape.extraGap;
    Bytes bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    // The file size field counts the headers, the colour table, the gap and the pixels.
    put32(bmp, realOffset + static_cast<uint32_t>(pixels.size()));
    put32(bmp, 0);
    // pixelOffset changes only this field. The pixels still sit at realOffset, so a test can state
    // an offset that is wrong.
    put32(bmp, shape.pixelOffset.value_or(realOffset));
    put32(bmp, 40);
    put32(bmp, static_cast<uint32_t>(shape.width));
    put32(bmp, static_cast<uint32_t>(shape.height));
    put16(bmp, 1);
    put16(bmp, shape.bitCount);
    put32(bmp, shape.compression);
    put32(bmp, static_cast<uint32_t>(pixels.size()));
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, shape.colourCount);
    put32(bmp, 0);
    for (uint32_t i = 0; i < shape.colourCount; ++i) put32(bmp, i * 0x010101);  // greys, never read
    bmp.insert(bmp.end(), shape.extraGap, 0xEE);
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    return bmp;
}
