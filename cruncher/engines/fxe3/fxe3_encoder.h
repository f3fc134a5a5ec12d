// The FXE3 engine: the whole program in one stream, for the smallest files.
// It picks the branch filters that can help (none, ARM, Thumb), ranks them
// with every literal and position context setting by the cost of a quick
// parse, and codes the best candidate with an optimal parse priced from the
// real coding costs. The format is described in docs/fxe3.md.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Called now and then while the engine works, with the count of input bytes
// that the final parse has passed so far (at most `length`).
using Fxe3Progress = std::function<void(uint32_t bytesDone)>;

// Returns the stream of docs/fxe3.md: the 2-byte stream header, the
// range-coded data and the CRC-32 of the input, without the "FXP3" magic,
// the length word and the padding, which the driver's framing adds.
// `length` is at most 8 MB (0x800000) in practice and never above
// 0x7FFFFFFF.
std::vector<uint8_t> encodeFxe3(const uint8_t* input, uint32_t length, const Fxe3Progress& progress = {});
