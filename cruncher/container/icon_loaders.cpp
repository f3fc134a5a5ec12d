#include "container/icon_loaders.h"

#include <iostream>
#include <limits>
#include <memory>

#include "streams/freader.h"
#include "streams/io_exception.h"
#include "streams/little_endian.h"
#include "streams/open_failure_reason.h"
#include "streams/open_modes.h"

namespace {

// The part of a BMP that is read before the pixels: the 14-byte file header
// and the first 20 bytes of the information header.
constexpr int32_t bmpHeadSize = 34;
constexpr int32_t bmpPixelOffsetField = 10;
constexpr int32_t bmpWidthField = 18;
constexpr int32_t bmpHeightField = 22;
constexpr int32_t bmpBitCountField = 28;
constexpr int32_t bmpCompressionField = 30;

uint32_t word32(const uint8_t* bytes, int32_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

uint16_t word16(const uint8_t* bytes, int32_t offset) { return readLittleEndian16(bytes + offset); }

// Opens `path` for reading; nullptr when it cannot be opened (the reader has
// then printed its own messages).
std::unique_ptr<freader> openIconFile(const char* path) {
    std::unique_ptr<freader> reader;
    try {
        reader = std::make_unique<freader>(path, openRead);
    } catch (const IOException&) {
        return nullptr;
    }
    if (!reader->isOpen()) return nullptr;
    return reader;
}

int32_t fail(const char* message) {
    std::cerr << message << std::endl;
    return -1;
}

int32_t failOpening(const char* kind, const char* path) {
    std::cerr << "** Error opening " << kind << " file '" << path << "'.." << std::endl;
    std::cerr << "** Error: cannot open '" << path << "': " << openFailureReason(path) << std::endl;
    return -1;
}

}  // namespace

int32_t loadBmpIcon(const char* path, IconImage& icon) {
    std::unique_ptr<freader> reader = openIconFile(path);
    if (!reader) return failOpening("BMP", path);

    uint8_t head[bmpHeadSize];
    if (reader->read(head, bmpHeadSize) != bmpHeadSize) return fail("** Error reading BMP file header..");
    if (head[0] != 'B' || head[1] != 'M') return fail("** Error: Not a BMP file..");
    // Only the low 16 bits of width and height count: a top-down picture
    // (negative height) is refused.
    if ((word32(head, bmpWidthField) & 0xFFFF) != iconSide || (word32(head, bmpHeightField) & 0xFFFF) != iconSide) {
        return fail("** Error: BMP must be exactly 32x32 pixels..");
    }
    const uint16_t bitCount = word16(head, bmpBitCountField);
    if (bitCount != 8) {
        std::cerr << "** Error: BMP must have a color depth of 256 colors/8 bits" << std::endl;
        std::cerr << static_cast<unsigned>(bitCount) << std::endl;
        return -1;
    }
    if ((word32(head, bmpCompressionField) & 0xFFFF) != 0) return fail("** Error: BMP must be uncompressed..");

    // The pixels cannot start inside the headers just read; an offset there
    // or past the end of the file is a pixel read error.
    const int64_t skip = static_cast<int64_t>(word32(head, bmpPixelOffsetField)) - bmpHeadSize;
    if (skip < 0 || skip > std::numeric_limits<int32_t>::max()) return fail("** Error reading BMP file datas..");
    reader->seek(static_cast<int32_t>(skip), seekFromCurrent);

    // 32 rows of 32 bytes, bottom row first: file row r, column c is icon
    // byte c * 32 + r.
    uint8_t rows[iconSize];
    if (reader->read(rows, iconSize) != iconSize) return fail("** Error reading BMP file datas..");
    for (int32_t row = 0; row < iconSide; ++row) {
        for (int32_t column = 0; column < iconSide; ++column) {
            icon[column * iconSide + row] = rows[row * iconSide + column];
        }
    }
    return 0;
}

int32_t loadRawIcon(const char* path, IconImage& icon) {
    std::unique_ptr<freader> reader = openIconFile(path);
    if (!reader) return failOpening("RAW icon", path);
    if (reader->read(icon.data(), iconSize) != iconSize) return fail("** Error reading RAW icon file datas..");
    return 0;
}
