// FXE3 crunched data as the driver frames it: "FXP3", the length word, the
// engine's stream and zero padding to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/whole_input_writer.h"  // frameFxe3
#include "engines/fxe3/fxe3_model.h"

// Ends a hand-made stream (header and range-coded data) with the CRC-32 of
// the `length` unpacked bytes at `data`, as the engine ends its streams.
void appendChecksum(std::vector<uint8_t>& stream, const uint8_t* data, uint32_t length);

// encodeFxe3 of `input`, framed.
std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input);
// encodeWithSettings of `input`, framed.
std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input, const fxe3::Settings& settings);
// encodeWithTransforms of `input` with this table of block transforms (of
// blocks of 2 to the power `blockBits` bytes), framed.
std::vector<uint8_t> crunchFxe3(const std::vector<uint8_t>& input, const fxe3::Settings& settings,
                                const std::vector<uint8_t>& table, uint32_t blockBits = 16);

// A transform table for a program of `length` bytes in blocks of 2 to the
// power `blockBits` bytes with every code, all eight in turn from code 1
// (so the first block, which may not hold a picture, has none).
std::vector<uint8_t> everyCode(size_t length, uint32_t blockBits);

// An input with a block of each kind that the transforms serve, 4 blocks of
// 64 KB and a partial fifth: a smooth byte curve, a table of rising 16-bit
// values, a table of 32-bit words, ARM-like code and a little of the curve.
std::vector<uint8_t> smoothTables();
