// A host-side decoder of FXE3 crunched data (docs/fxe3.md): the range
// decoder, the LZ model and the branch filters, checking everything a
// malformed stream can get wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Takes the whole crunched data ("FXP3", the length word, the stream and the
// zero padding to a multiple of 4) and returns the unpacked bytes. Throws
// std::runtime_error naming the fault when the data is malformed (a bad
// magic or stream header, a distance or length beyond the output, data that
// ends early, a final code other than 0, a checksum that does not match the
// unpacked bytes, padding that is not 0 to 3 zero bytes up to a multiple of
// 4); it never reads outside `crunched`.
std::vector<uint8_t> decodeFxe3(const std::vector<uint8_t>& crunched);

// The choices that the stream header of FXE3 crunched data states, for -l:
// "filter ARM, lc 0 lp 2 pb 2, no transforms" or "..., delta in 5 of 18
// blocks (1 byte 2, 2 bytes 3)". Reads only the header; "?" when it is
// malformed.
std::string describeFxe3Choices(const uint8_t* crunched, size_t size);

// Whether FXE3 crunched data is of the first model, which pressling 0.6.0
// wrote (the host decodes it, the device library of this version does
// not). Reads only the stream header's first byte.
bool isFirstFxe3Model(const uint8_t* crunched, size_t size);
