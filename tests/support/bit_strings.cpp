/*
 * Converts values to text bit strings, most significant bit first, and packs such strings into
 * 16-bit words that fill from their top bit and are stored low byte first. chunkOf puts a size
 * word in front that counts its own two bytes.
 */
#include "support/bit_strings.h"

#include <algorithm>

std::string bitsOf(uint32_t value, int32_t k) {
    std::string bits;
    for (int32_t i = k - 1; i >= 0; --i) bits += ((value >> i) & 1) ? '1' : '0';
    return bits;
}

std::vector<uint8_t> packWords(const std::string& bits) {
    std::string padded = bits;
    while (padded.size() % 16 != 0) padded += '0';
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < padded.size(); i += 16) {
        uint32_t word = 0;
        for (size_t j = 0; j < 16; ++j) word = (word << 1) | (padded[i + j] == '1' ? 1u : 0u);
        bytes.push_back(static_cast<uint8_t>(word));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
    return bytes;
}

std::vector<uint8_t> chunkOf(const std::string& bits) {
    const std::vector<uint8_t> words = packWords(bits);
    std::vector<uint8_t> chunk(words.size() + 2);
    // With three packed words, the size is 6 + 2 = 8.
    chunk[0] = static_cast<uint8_t>(chunk.size());
    chunk[1] = static_cast<uint8_t>(chunk.size() >> 8);
    std::copy(words.begin(), words.end(), chunk.begin() + 2);
    return chunk;
}
