// Building cruncher inputs and outputs by hand for the stub tests.
#pragma once

#include <cstdint>
#include <vector>

#include "container/stub_parameters.h"
#include "driver/whole_input_writer.h"  // frameFxe3

// A GXB program image: a 28-byte header stating exactly the file's length
// (code from 0x0C000000, no gap), then `payload`.
std::vector<uint8_t> makeGxb(const std::vector<uint8_t>& payload);

// What `pressling -g` writes around crunched data: the algorithm's stub (0, 2
// or 3), the crunched data, and the stub's parameter words filled by
// finishDecruncher.
std::vector<uint8_t> wrapAsGxb(int algorithm, const std::vector<uint8_t>& crunched, StubParameters parameters);
