// Small BMP files built by the tests themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "support/test_files.h"

struct BmpShape {
    int32_t width = 32;
    int32_t height = 32;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t colourCount = 256;           // entries in the colour table
    uint32_t extraGap = 0;                // bytes between colour table and pixels
    std::optional<uint32_t> pixelOffset;  // overrides the offset field only
    Bytes pixels;                         // in file order; 1024 pattern bytes when empty
};

// The 1024 pixel bytes used when the shape gives none.
Bytes patternPixels();

// A BMP file: 14-byte file header, 40-byte information header, colour table,
// gap, pixels.
Bytes makeBmp(const BmpShape& shape);
