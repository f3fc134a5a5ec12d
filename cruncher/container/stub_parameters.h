// What the driver hands to finishDecruncher once the crunched data is written.
#pragma once

#include <cstdint>

struct StubParameters {
    int32_t inputSize;        // bytes of the program image that were crunched
    int32_t crunchedSize;     // bytes of crunched data, framing and padding included
    int32_t gapAddress;       // data start of a program with a gap, else 0
    uint32_t clockFrequency;  // 0, or 132000000 with -f
    uint32_t clockSetting;    // 0, or 0x24001 with -f
};
