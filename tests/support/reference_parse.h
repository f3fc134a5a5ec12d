// A plain, slow model of the match finder's parse, written step by step from
// its description (every candidate of a key's chain walked in turn), against
// which the fast match finder's tokens are compared.
#pragma once

#include <cstdint>
#include <vector>

struct ParseShape {
    int32_t distanceOrCount;
    int32_t length;
    bool operator==(const ParseShape&) const = default;
};

struct ParseSettings {
    int32_t windowSize;
    int32_t chunkLength;
    int32_t goodMatchLength;
    int32_t maxMatchLength;
    int32_t maxShortMatchDistance;
    int32_t maxChainSteps;
};

inline constexpr ParseSettings fxe0Parse{16128, 16128, 285, 16128, 1792, 256};
inline constexpr ParseSettings fxe2Parse{32767, 32767, 256, 256, 63, 512};

// The tokens of every chunk of `input`.
std::vector<std::vector<ParseShape>> referenceParse(const std::vector<uint8_t>& input, const ParseSettings& settings);
