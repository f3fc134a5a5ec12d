// A host-side decoder of FXE3 crunched data (docs/fxe3.md): the range
// decoder, the LZ model and the branch filters, checking everything a
// malformed stream can get wrong.
#pragma once

#include <cstdint>
#include <vector>

// Takes the whole crunched data ("FXP3", the length word, the stream and the
// zero padding to a multiple of 4) and returns the unpacked bytes. Throws
// std::runtime_error naming the fault when the data is malformed (a bad
// magic or stream header, a distance or length beyond the output, data that
// ends early, a final code other than 0, a checksum that does not match the
// unpacked bytes, padding that is not 0 to 3 zero bytes up to a multiple of
// 4); it never reads outside `crunched`.
std::vector<uint8_t> decodeFxe3(const std::vector<uint8_t>& crunched);
