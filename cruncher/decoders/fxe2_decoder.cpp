/*
 * Decodes FXE2 data as a run of chunks, each a size word and a bit stream read by BitReader.
 * decodeChunk reads sixteen 3-bit lengths and builds a DecodeTable for them, decodes the 377 main
 * code lengths with that table, and builds the main table. It then decodes literals and matches
 * into the shared output until the end symbol. decodeFxe2 walks the chunks and then checks the end
 * marker, the padding and the total against the length word.
 */
#include "decoders/fxe2_decoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t mainSymbols = 377;
constexpr int32_t lengthSymbols = 16;
constexpr int32_t endSymbol = 256;
constexpr size_t maxChunkOutput = 32767;

[[noreturn]] void fail(const std::string& what, size_t offset) {
    throw std::runtime_error("FXE2 decode: " + what + " (chunk at offset " + std::to_string(offset) + ")");
}

// The 32-bit window reader over one chunk's P bytes. Look-ahead words past
// the chunk read as 0; taking a bit beyond the chunk is an error.
class BitReader {
public:
    // The window starts with the first two little-endian 16-bit words, the first in the high half;
    // 16 plus spare is the number of valid bits in the window.
    BitReader(const uint8_t* data, size_t size, size_t chunkOffset) : data(data), size(size), chunkOffset(chunkOffset) {
        window = (word(0) << 16) | word(1);
        nextWord = 2;
    }

    uint32_t take(int32_t k) {
        consumed += static_cast<size_t>(k);
        // consumed counts every bit taken, so the check fires as soon as a take passes the chunk's
        // 8 * size bits, although word() would go on supplying zeros.
        if (consumed > 8 * size) fail("bit stream runs past the chunk's size word", chunkOffset);
        const uint32_t result = window >> (32 - k);
        window <<= k;
        spare -= k;
        // Example: with spare 16, take(20) leaves 12 valid bits at the top and spare -4, so the
        // next word is shifted left by 4 to sit right below them and spare becomes 12.
        if (spare <= 0) {
            window |= word(nextWord++) << (-spare);
            spare += 16;
        }
        return result;
    }

    uint32_t peekWindow() const { return window; }
    size_t bitsConsumed() const { return consumed; }

private:
    uint32_t word(size_t index) const {
        // A word not wholly inside the chunk reads as 0; these are the look-ahead words.
        if (2 * index + 2 > size) return 0;
        return uint32_t{data[2 * index]} | (uint32_t{data[2 * index + 1]} << 8);
    }

    const uint8_t* data;
    size_t size;
    size_t chunkOffset;
    uint32_t window = 0;
    int32_t spare = 16;
    size_t nextWord = 0;
    size_t consumed = 0;
};

// Canonical decode table: the used symbols in (length, symbol) order and one
// group record per length present.
class DecodeTable {
public:
    // Sorting keys of length << 16 | symbol orders the used symbols by code length and then by
    // symbol, the canonical order: codes run on consecutively within a length and shift left by
    // the difference at each step to a longer length.
    DecodeTable(const uint8_t* lengths, int32_t symbolCount, size_t chunkOffset) : chunkOffset(chunkOffset) {
        std::vector<uint32_t> keys;
        for (int32_t s = 0; s < symbolCount; ++s) {
            if (lengths[s] != 0) keys.push_back((uint32_t{lengths[s]} << 16) | static_cast<uint32_t>(s));
        }
        std::sort(keys.begin(), keys.end());
        uint64_t code = 0;
        for (size_t i = 0; i < keys.size(); ++i) {
            const int32_t length = static_cast<int32_t>(keys[i] >> 16);
            symbols.push_back(static_cast<int32_t>(keys[i] & 0xFFFF));
            // A code at or past 2^length means the earlier codes already fill this length's code
            // space; code spaces left part empty are not refused here, and their unused patterns
            // fail in decode if they are read.
            if (code >= (uint64_t{1} << length)) fail("code lengths over-fill the code space", chunkOffset);
            const bool groupEnds = i + 1 == keys.size() || static_cast<int32_t>(keys[i + 1] >> 16) > length;
            if (groupEnds) {
                // limit is the largest window whose top length bits are the group's last code, and
                // base turns those top bits into an index into symbols. Example: A of length 1 and
                // B, C of length 2 give codes 0, 10, 11, limits 0x7FFFFFFF and 0xFFFFFFFF, and
                // bases 0 and -1. Window 0x80000000 skips the first group and gives symbols[2 -
                // 1], B.
                const uint64_t unit = uint64_t{1} << (32 - length);
                groups.push_back(Group{static_cast<uint32_t>(code * unit + (unit - 1)),
                                       static_cast<int64_t>(i) - static_cast<int64_t>(code), length});
            }
            if (length <= quickBits) {
                // A code fills every quick slot that starts with it: a 3-bit code fills 2^7 = 128
                // consecutive slots.
                const uint32_t first = static_cast<uint32_t>(code) << (quickBits - length);
                const uint32_t count = 1u << (quickBits - length);
                for (uint32_t j = 0; j < count; ++j) {
                    quickTable[first + j] =
                        QuickEntry{static_cast<int16_t>(keys[i] & 0xFFFF), static_cast<int16_t>(length)};
                }
            }
            ++code;
            if (i + 1 < keys.size()) code <<= static_cast<int32_t>(keys[i + 1] >> 16) - length;
        }
    }

    int32_t decode(BitReader& reader) const {
        const uint32_t window = reader.peekWindow();
        // Codes of up to quickBits bits are found in one look-up; longer ones
        // (and bit patterns that start no code) go through the groups.
        const QuickEntry quick = quickTable[window >> (32 - quickBits)];
        if (quick.length != 0) {
            reader.take(quick.length);
            return quick.symbol;
        }
        for (const Group& group : groups) {
            if (group.limit < window) continue;
            const int64_t position = static_cast<int64_t>(window >> (32 - group.length)) + group.base;
            if (position < 0 || position >= static_cast<int64_t>(symbols.size()))
                fail("code outside its group", chunkOffset);
            reader.take(group.length);
            return symbols[static_cast<size_t>(position)];
        }
        fail("bit pattern that no code starts", chunkOffset);
    }

private:
    static constexpr int32_t quickBits = 10;
    struct Group {
        uint32_t limit;
        int64_t base;
        int32_t length;
    };
    struct QuickEntry {
        int16_t symbol = 0;
        int16_t length = 0;  // 0: no code of up to quickBits bits starts here
    };
    QuickEntry quickTable[1 << quickBits] = {};
    std::vector<int32_t> symbols;
    std::vector<Group> groups;
    size_t chunkOffset;
};

void decodeChunk(const uint8_t* data, size_t size, size_t chunkOffset, size_t expectedLength,
                 std::vector<uint8_t>& out) {
    BitReader reader(data, size, chunkOffset);
    uint8_t lengthCodeLengths[lengthSymbols];
    // The sixteen lengths run from 0 to 7; the length code's symbols 0 to 15 are then the main
    // code lengths, 0 meaning that a symbol is unused.
    for (auto& length : lengthCodeLengths) length = static_cast<uint8_t>(reader.take(3));
    const DecodeTable lengthTable(lengthCodeLengths, lengthSymbols, chunkOffset);

    uint8_t mainCodeLengths[mainSymbols];
    for (auto& length : mainCodeLengths) length = static_cast<uint8_t>(lengthTable.decode(reader));
    const DecodeTable mainTable(mainCodeLengths, mainSymbols, chunkOffset);

    // chunkStart makes the 32767-byte limit count only this chunk's bytes, while the length-word
    // checks use the whole output.
    const size_t chunkStart = out.size();
    for (;;) {
        const int32_t symbol = mainTable.decode(reader);
        if (symbol == endSymbol) break;
        if (symbol < endSymbol) {
            if (out.size() >= expectedLength) fail("more bytes than the length word states", chunkOffset);
            out.push_back(static_cast<uint8_t>(symbol));
        } else {
            // Symbols 257 to 376 give t from 0 to 119: t % 8 is the length's extra-bit count n and
            // t / 8 the distance's d. Example: symbol 275 gives t 18, n 2, d 2, so the length is 5
            // plus two bits (5 to 8) and the distance is 4 plus two bits (4 to 7).
            const int32_t t = symbol - endSymbol - 1;
            const int32_t n = t % 8;
            const int32_t d = t / 8;
            size_t length = 1 + (size_t{1} << n);
            if (n > 0) length += reader.take(n);
            size_t distance = size_t{1} << d;
            if (d > 0) distance += reader.take(d);
            if (distance > out.size()) fail("match reaches before the start of the output", chunkOffset);
            if (out.size() + length > expectedLength) fail("more bytes than the length word states", chunkOffset);
            const size_t start = out.size();
            out.resize(start + length);
            uint8_t* to = out.data() + start;
            const uint8_t* from = to - distance;
            // A forward copy lets a distance shorter than the length repeat bytes this copy has
            // just written.
            for (size_t i = 0; i < length; ++i) to[i] = from[i];
        }
        // Checked after each item, so the chunk fails at the item whose bytes carry it past 32767.
        if (out.size() - chunkStart > maxChunkOutput) fail("chunk codes more than 32767 bytes", chunkOffset);
    }

    // The chunk ends with zero bits up to the end of its last word, and the
    // size word counts exactly those words.
    const size_t usedWords = (reader.bitsConsumed() + 15) / 16;
    // Example: 37 bits consumed make 3 words, so the size word must be 6 and the last 11 bits must
    // be 0.
    if (2 * usedWords != size) fail("size word does not match the chunk's bits", chunkOffset);
    const int32_t padBits = static_cast<int32_t>(16 * usedWords - reader.bitsConsumed());
    if (padBits > 0 && reader.take(padBits) != 0) fail("non-zero bits after the end symbol", chunkOffset);
}

}  // namespace

std::vector<uint8_t> decodeFxe2(const std::vector<uint8_t>& crunched) {
    if (crunched.size() < 8) throw std::runtime_error("FXE2 decode: shorter than the 8-byte prefix");
    if (crunched[0] != 'F' || crunched[1] != 'X' || crunched[2] != 'P' || crunched[3] != '2')
        throw std::runtime_error("FXE2 decode: magic is not \"FXP2\"");
    const size_t expectedLength = uint32_t{crunched[4]} | (uint32_t{crunched[5]} << 8) | (uint32_t{crunched[6]} << 16) |
                                  (uint32_t{crunched[7]} << 24);

    std::vector<uint8_t> out;
    // Never straight to what an untrusted length word claims.
    out.reserve(std::min<size_t>(expectedLength, 64 * crunched.size()));
    size_t position = 8;
    for (;;) {
        if (position + 2 > crunched.size()) fail("data ends without the end marker", position);
        // The little-endian size word counts the chunk's bit-stream bytes, without the size word
        // itself.
        const size_t payload = crunched[position] | (size_t{crunched[position + 1]} << 8);
        if (payload == 0xFFFF) break;
        // BitReader works in 16-bit words, so an odd size cannot match whole words.
        if (payload % 2 != 0) fail("odd chunk size", position);
        if (position + 2 + payload > crunched.size()) fail("chunk runs past the end of the data", position);
        // The chunk is identified in errors by the offset of its size word.
        decodeChunk(crunched.data() + position + 2, payload, position, expectedLength, out);
        position += 2 + payload;
    }

    // The loop breaks before position passes the marker, so the padding starts two bytes on.
    const size_t end = position + 2;
    if (crunched.size() % 4 != 0 || crunched.size() - end > 3)
        throw std::runtime_error("FXE2 decode: padding after the end marker is not up to a multiple of 4");
    for (size_t i = end; i < crunched.size(); ++i) {
        if (crunched[i] != 0) throw std::runtime_error("FXE2 decode: non-zero padding byte");
    }
    // The total is compared only after the padding checks, so malformed framing is reported first.
    if (out.size() != expectedLength) {
        throw std::runtime_error("FXE2 decode: produced " + std::to_string(out.size()) +
                                 " bytes, the length word states " + std::to_string(expectedLength));
    }
    return out;
}
