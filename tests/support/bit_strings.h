// Bit strings written as text ("0101..."), first bit sent first, and their
// packing into the FXE2 chunk words: 16-bit little-endian words that fill
// from their most significant bit down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The k bits of value, most significant first.
std::string bitsOf(uint32_t value, int32_t k);
// Pads with zero bits to whole words and packs them; no size word.
std::vector<uint8_t> packWords(const std::string& bits);
// The chunk as the engine leaves it: the 16-bit size word N, then the words.
std::vector<uint8_t> chunkOf(const std::string& bits);
