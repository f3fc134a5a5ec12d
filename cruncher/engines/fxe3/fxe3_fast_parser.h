// A quick greedy parse with one step of lazy evaluation over hash chains:
// the engine's estimate of how well a filter and a setting do, before the
// optimal parse runs for the best candidate.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/fxe3/fxe3_items.h"

namespace fxe3 {

// `depth`: chain steps per search.
std::vector<Item> fastParse(const uint8_t* data, uint32_t length, uint32_t depth);

}  // namespace fxe3
