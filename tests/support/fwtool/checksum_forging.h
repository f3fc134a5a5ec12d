// Test-side checksum tools, written apart from the tool's own code: a
// bit-by-bit JAMCRC, and forcing a checksum to any wanted value by choosing
// four bytes (the checksum is linear over GF(2) in the data bits).
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/test_files.h"

// JAMCRC of bytes [begin, end): register preset to 0xFFFFFFFF, reflected
// polynomial 0xEDB88320, no final inversion, one bit at a time.
uint32_t referenceChecksum(const Bytes& bytes, size_t begin, size_t end);

// Rewrites bytes [patchAt, patchAt + 4), which must lie within [begin, end),
// so that referenceChecksum(bytes, begin, end) == target.
void forceChecksum(Bytes& bytes, size_t begin, size_t end, size_t patchAt, uint32_t target);
