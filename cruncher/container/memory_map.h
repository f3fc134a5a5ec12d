// The handheld's memory as pressling sees it: 8 MB of RAM from 0x0C000000,
// where the system loads a program (and so the decruncher stub), and the
// fixed address below which an unpacked program is expected to end: above
// it the GXB check warns that unpacking may fail, and the stubs' finisher
// warns that the crunched file is oversized.
#pragma once

#include <cstdint>

inline constexpr uint32_t ramBase = 0x0C000000;
inline constexpr uint32_t ramSize = 0x00800000;
inline constexpr uint32_t unpackLimit = 0x0C780000;
