// Creates the engine of an algorithm number.
#pragma once

#include <cstdint>
#include <memory>

#include "engines/cruncher.h"

// 0: Fxe0Cruncher, 2: Fxe2Cruncher; nullptr for any other number.
// Construction failures (allocation) pass on to the caller.
std::unique_ptr<Cruncher> createCruncher(int32_t algorithm, int32_t chunksPerRead);
