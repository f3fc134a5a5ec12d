// The decruncher stubs that this version writes, by algorithm, with the
// places of the parameter words that finishing fills in, and the size rule
// behind the oversize warning. The file check compares a file's stub with
// these images and its parameter words with its data.
#pragma once

#include <cstdint>
#include <optional>

struct StubImage {
    const uint8_t* bytes;
    int32_t length;
};

// The stub of algorithm 0, 2 or 3; nothing for any other number.
std::optional<StubImage> stubImageFor(int algorithm);

// Stub offsets of the words that finishing writes: the three end words,
// the run address and the two clock words.
inline constexpr int32_t endWordOffset = 16;         // B + C + 8
inline constexpr int32_t dataEndWordOffset = 20;     // B + C
inline constexpr int32_t endWordCopyOffset = 24;     // B + C + 8
inline constexpr int32_t runAddressOffset = 52;
inline constexpr int32_t clockFrequencyOffset = 56;
inline constexpr int32_t clockSettingOffset = 60;

// True when a stub's parameter word starts at `offset`.
bool isParameterWord(int32_t offset);

// True when the oversize warning applies to a program of `inputSize` bytes
// unpacked by the stub of `algorithm` whose data start is `dataStart`.
bool unpackedBlockOversized(int algorithm, uint32_t dataStart, int64_t inputSize);
