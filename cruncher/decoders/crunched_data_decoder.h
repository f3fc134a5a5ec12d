// Format: docs/crunched-data.md
// Decodes crunched data of any of pressling's algorithms, chosen by its
// magic ("FXP0", "FXP2", "FXP3"), strictly: every malformed code, chunk
// word, length or padding is an error, and so is a length word above the
// one size limit (container/size_limit.h), refused before decoding.
#pragma once

#include <cstdint>
#include <vector>

// The unpacked bytes; throws std::runtime_error naming the fault when the
// data is malformed or its magic is not one of ours.
std::vector<uint8_t> decodeCrunchedData(const std::vector<uint8_t>& crunched);
