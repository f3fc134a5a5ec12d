// How large a parse would code with each literal and position setting: the
// engine ranks the settings on a quick parse before the optimal parse runs.
// Given the items, the literal trees depend only on lc and lp and all the
// other bits only on pb, so 12 literal passes and 3 passes over the rest
// price all 36 valid (lc, lp, pb) settings of lp, pb <= 2, lc + lp <= 4.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/fxe3/fxe3_items.h"
#include "engines/fxe3/fxe3_model.h"

namespace fxe3 {

struct Estimate {
    Settings settings;
    uint64_t cost;  // in 1/64 bits
};

// Every valid setting (with `filter`) and its estimated cost, cheapest first.
std::vector<Estimate> estimateSettings(const uint8_t* data, const std::vector<Item>& items, uint8_t filter);

}  // namespace fxe3
