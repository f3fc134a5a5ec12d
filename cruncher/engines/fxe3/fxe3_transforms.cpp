#include "engines/fxe3/fxe3_transforms.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engines/fxe3/fxe3_estimate.h"
#include "engines/fxe3/fxe3_fast_parser.h"

namespace fxe3 {

namespace {

// Chain steps of the quick parse that prices a block.
constexpr uint32_t trialDepth = 4;

// A delta must save this share of a block's price (in 1/1000) to be chosen:
// a block coded on its own misses the matches into the blocks before it,
// which favour none.
constexpr uint64_t deltaMargin = 20;

void deltaBlock(uint8_t* data, uint32_t from, uint32_t to, uint32_t distance, bool apply) {
    if (apply) {
        for (uint32_t i = to; i-- > from;)
            data[i] = static_cast<uint8_t>(data[i] - (i >= distance ? data[i - distance] : 0));
    } else {
        for (uint32_t i = from; i < to; ++i)
            data[i] = static_cast<uint8_t>(data[i] + (i >= distance ? data[i - distance] : 0));
    }
}

// Reverses the bytes of each whole group of `size` bytes (groups counted
// from data[0]); its own inverse.
void reverseGroups(uint8_t* data, uint32_t from, uint32_t to, uint32_t size) {
    for (uint32_t i = from; i + size <= to; i += size) std::reverse(data + i, data + i + size);
}

// The 16-bit little-endian pixel `back` bytes before offset i.
uint32_t pixelAt(const uint8_t* data, uint32_t i, uint32_t back) {
    return data[i - back] | (uint32_t{data[i - back + 1]} << 8);
}

// The prediction of the pixel at offset i (a row or more behind the
// start): the pixel a row above (code 6), or each channel's floor average
// of the pixels to the left and above (code 7); bit 15 of the prediction
// is that of the pixel above (code 6) or the and of both pixels' (code 7).
uint32_t predictPixel(const uint8_t* data, uint32_t i, uint8_t code) {
    const uint32_t up = pixelAt(data, i, 2 * pictureWidth);
    if (code == pictureUp) return up;
    const uint32_t left = pixelAt(data, i, 2);
    return (up & left) + (((up ^ left) & 0x7BDE) >> 1);
}

// Each 5-bit channel of a and b added (or b subtracted) modulo 32; bit 15
// is a's bit 15 xor b's.
uint32_t addChannels(uint32_t a, uint32_t b) {
    constexpr uint32_t low = 0x3DEF;  // the low 4 bits of each channel
    return (((a & low) + (b & low)) ^ ((a ^ b) & ~low)) & 0xFFFF;
}

uint32_t subtractChannels(uint32_t a, uint32_t b) {
    uint32_t out = (a ^ b) & 0x8000;
    for (uint32_t shift = 0; shift < 15; shift += 5) out |= (((a >> shift) - (b >> shift)) & 31) << shift;
    return out;
}

// What code 6 or 7 makes of the plain pixel at offset i.
uint32_t pixelResidue(const uint8_t* data, uint32_t i, uint8_t code) {
    return subtractChannels(pixelAt(data, i, 0), predictPixel(data, i, code));
}

void storePixel(uint8_t* at, uint32_t pixel) {
    at[0] = static_cast<uint8_t>(pixel);
    at[1] = static_cast<uint8_t>(pixel >> 8);
}

// Codes 6 and 7 on the whole pixels of [from, to) (from is even): applying
// goes last pixel first, so that the prediction sees the plain pixels
// before; undoing goes first to last, so that it sees them restored.
void predictBlock(uint8_t* data, uint32_t from, uint32_t to, uint8_t code, bool apply) {
    const uint32_t pixels = (to - from) / 2;
    if (apply) {
        for (uint32_t k = pixels; k-- > 0;) storePixel(data + from + 2 * k, pixelResidue(data, from + 2 * k, code));
    } else {
        for (uint32_t k = 0; k < pixels; ++k) {
            const uint32_t i = from + 2 * k;
            storePixel(data + i, addChannels(pixelAt(data, i, 0), predictPixel(data, i, code)));
        }
    }
}

void transformBlock(uint8_t* data, uint32_t from, uint32_t to, uint8_t code, bool apply) {
    if (isPictureCode(code)) return predictBlock(data, from, to, code, apply);
    if (code == wordsReversed) return reverseGroups(data, from, to, 4);
    if (code == halfwordsReversed) return reverseGroups(data, from, to, 2);
    deltaBlock(data, from, to, deltaDistance(code), apply);
}

void transformAll(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table, uint32_t blockBits, bool apply) {
    const uint32_t blocks = transformBlocks(length, blockBits);
    // Applying goes last block first, so that each block still sees the
    // plain bytes before it; undoing goes first block first.
    for (uint32_t k = 0; k < blocks; ++k) {
        const uint32_t b = apply ? blocks - 1 - k : k;
        if (table[b] == 0) continue;
        const uint32_t from = b << blockBits;
        const uint32_t to = std::min(length, from + (1u << blockBits));
        transformBlock(data, from, to, table[b], apply);
    }
}

// Order-0 entropy of the bytes, in bits.
double entropyOf(const std::vector<uint8_t>& bytes) {
    std::array<uint32_t, 256> counts{};
    for (uint8_t b : bytes) ++counts[b];
    double bits = 0;
    for (uint32_t c : counts) {
        if (c != 0) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(bytes.size()));
    }
    return bits;
}

uint64_t quickPrice(const std::vector<uint8_t>& bytes) {
    const std::vector<Item> items = fastParse(bytes.data(), static_cast<uint32_t>(bytes.size()), trialDepth);
    return estimateSettings(bytes.data(), items, 0).front().cost;
}

// The block's bytes with transform `code` applied, with the bytes before it
// as the transform sees them.
std::vector<uint8_t> transformedBlock(const uint8_t* data, uint32_t from, uint32_t to, uint8_t code) {
    std::vector<uint8_t> block(data + from, data + to);
    if (code == 0) return block;
    if (code == wordsReversed || code == halfwordsReversed) {
        transformBlock(block.data(), 0, to - from, code, true);
        return block;
    }
    if (isPictureCode(code)) {
        for (uint32_t i = from; i + 2 <= to; i += 2) storePixel(block.data() + (i - from), pixelResidue(data, i, code));
        return block;
    }
    const uint32_t distance = deltaDistance(code);
    for (uint32_t i = from; i < to; ++i)
        block[i - from] = static_cast<uint8_t>(data[i] - (i >= distance ? data[i - distance] : 0));
    return block;
}

uint8_t chooseForBlock(const uint8_t* data, uint32_t from, uint32_t to) {
    constexpr uint8_t deltas = 4;  // codes 0 to 3
    std::array<std::vector<uint8_t>, deltas> blocks;
    std::array<double, deltas> entropy{};
    for (uint8_t code = 0; code < deltas; ++code) {
        blocks[code] = transformedBlock(data, from, to, code);
        entropy[code] = entropyOf(blocks[code]);
    }
    // Code and text get no simpler by differences: their bytes spread out.
    bool worthTrial = false;
    for (uint8_t code = 1; code < deltas; ++code) worthTrial = worthTrial || entropy[code] < 0.97 * entropy[0];
    if (!worthTrial) return 0;
    const uint64_t plain = quickPrice(blocks[0]);
    uint8_t best = 0;
    uint64_t bestPrice = plain - plain * deltaMargin / 1000;
    for (uint8_t code = 1; code < deltas; ++code) {
        if (entropy[code] >= entropy[0]) continue;
        const uint64_t price = quickPrice(blocks[code]);
        if (price < bestPrice) {
            best = code;
            bestPrice = price;
        }
    }
    // Pictures: where 16-bit differences look promising, the channels'
    // predictions from the row above and from the average too (in blocks
    // that begin a row or more behind the start).
    if (entropy[2] < entropy[0] && from >= 2 * pictureWidth) {
        for (uint8_t code : {pictureUp, pictureAverage}) {
            const uint64_t price = quickPrice(transformedBlock(data, from, to, code));
            if (price < bestPrice) {
                best = code;
                bestPrice = price;
            }
        }
    }
    return best;
}

}  // namespace

void applyTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table, uint32_t blockBits) {
    transformAll(data, length, table, blockBits, true);
}

void undoTransforms(uint8_t* data, uint32_t length, const std::vector<uint8_t>& table, uint32_t blockBits) {
    transformAll(data, length, table, blockBits, false);
}

std::vector<uint8_t> chooseDeltas(const uint8_t* data, uint32_t length, uint32_t blockBits) {
    std::vector<uint8_t> table(transformBlocks(length, blockBits), 0);
    for (uint32_t b = 0; b < table.size(); ++b) {
        const uint32_t from = b << blockBits;
        table[b] = chooseForBlock(data, from, std::min(length, from + (1u << blockBits)));
    }
    return table;
}

}  // namespace fxe3

namespace fxe3 {

// The share of a block's words whose top byte says "always" (condition
// 0xE), in percent: about 80 in ARM code, a few in data and text.
uint32_t armCodeShare(const uint8_t* data, uint32_t from, uint32_t to) {
    uint32_t words = 0;
    uint32_t always = 0;
    for (uint32_t i = from; i + 4 <= to; i += 4) {
        ++words;
        always += (data[i + 3] >> 4) == 0xE;
    }
    return words == 0 ? 0 : 100 * always / words;
}

bool hasArmCode(const uint8_t* data, uint32_t length) {
    constexpr uint32_t window = 1u << defaultBlockBits;
    for (uint32_t from = 0; from < length; from += window) {
        if (armCodeShare(data, from, std::min(length, from + window)) >= 60) return true;
    }
    return false;
}

std::vector<uint8_t> withWordOrder(std::vector<uint8_t> table, uint8_t code, const uint8_t* data, uint32_t length,
                                   uint32_t blockBits) {
    for (uint32_t b = 0; b < table.size(); ++b) {
        if (table[b] != 0) continue;
        const uint32_t from = b << blockBits;
        const uint32_t to = std::min(length, from + (1u << blockBits));
        if (code == halfwordsReversed || armCodeShare(data, from, to) >= 60) table[b] = code;
    }
    return table;
}

}  // namespace fxe3
