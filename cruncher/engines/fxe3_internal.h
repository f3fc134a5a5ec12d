// The FXE3 engine's internal interface, for tests and benchmarks: encoding
// with a forced filter and settings, and the engine's own choice.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/fxe3_encoder.h"
#include "engines/fxe3_model.h"

namespace fxe3 {

// The stream (2-byte header and range-coded data) of `input` with exactly
// this filter and these settings (lc 0..4, lp 0..2, pb 0..2, lc + lp <= 4).
std::vector<uint8_t> encodeWithSettings(const uint8_t* input, uint32_t length, const Settings& settings,
                                        const Fxe3Progress& progress = {});

// The filter and settings encodeFxe3 would use for `input`.
Settings chooseSettings(const uint8_t* input, uint32_t length);

// A copy of `input` with `filter` (0, 1 or 2) applied.
std::vector<uint8_t> filteredCopy(const uint8_t* input, uint32_t length, uint8_t filter);

}  // namespace fxe3
