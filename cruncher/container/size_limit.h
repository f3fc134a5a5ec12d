// The one size limit of pressling. Programs for the handheld are at most
// 8 MB (its RAM), but bare crunched data (-d) may hold any file, so the
// limit is set well above that: 64 MB for an input, and so for the
// unpacked size that a crunched file states. Crunching refuses a larger
// input, and the test, list and unpack modes refuse a larger unpacked size
// before decoding anything, so pressling never writes a file that it then
// refuses, and a crafted length word cannot make it unpack gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest input, and the largest unpacked size: 64 MB.
inline constexpr uint32_t largestProgramSize = 64u << 20;

// The largest crunched file that can come of such an input: the worst
// expansion of any format (FXE0 adds a control bit per literal, an eighth)
// with room to spare, plus the FXE header and the stub.
inline constexpr size_t largestCrunchedFileSize = size_t{largestProgramSize} + largestProgramSize / 4 + (1u << 20);
