// The optimal parse of the FXE3 engine: dynamic programming over blocks of
// up to 4096 positions with the real coding costs of the adaptive model
// (matches of every length, rep matches, short reps, and the combinations
// literal + rep0, match + literal + rep0, rep + literal + rep0), each block
// coded as soon as it is decided so that the next one is priced with the
// probabilities as they then stand. Each position keeps the cheapest few
// ways to reach it that differ in their repeated distances, since a dearer
// arrival can make what follows cheaper.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engines/fxe3/fxe3_model.h"

namespace fxe3 {

struct ParseOptions {
    uint32_t niceLen = maxMatch;  // a match this long is taken at once
    uint32_t depth = 512;         // match finder: tree nodes visited per position
    uint32_t arrivals = 3;        // ways to reach each position kept (1 to 4), by their repeated distances
    uint32_t matchArrivals = 1;   // of which the cheapest this many go on with new matches
    bool threadedFinder = false;  // the match finder runs ahead on a thread of its own
};

class MatchStream;

// A MatchStream as the parse with `options` uses, to be handed to
// optimalEncode; with options.threadedFinder its thread starts at once.
std::unique_ptr<MatchStream> makeMatchStream(const uint8_t* data, uint32_t length, const ParseOptions& options);

// Codes data[0..length) (already filtered) with `settings` and appends the
// range-coded data to `out`. Calls `progress` with the bytes parsed so far
// about every 64 KB. `matches`, when given, is a fresh MatchStream over the
// same data with options.niceLen and options.depth (it may have been
// started early); else the parse makes its own.
void optimalEncode(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
                   std::vector<uint8_t>& out, const std::function<void(uint32_t)>& progress = {},
                   MatchStream* matches = nullptr);

}  // namespace fxe3
