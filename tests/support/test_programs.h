// Small GXB program images for the cruncher's command-line tests.
#pragma once

#include <cstdint>

#include "support/test_files.h"

// A continuous GXB image of `length` bytes (at least 28) stating `length`,
// with some repeats to crunch.
Bytes smallProgram(uint32_t length);
