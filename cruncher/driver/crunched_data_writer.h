// Writes the crunched data: the 8-byte prefix (magic, input length), the
// chunks that the engine produces, the end marker and the zero padding to a
// multiple of 4, with the progress lines meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "engines/crunch_parameters.h"
#include "engines/cruncher.h"
#include "streams/stream_interfaces.h"

inline constexpr uint32_t fxe0Magic = 0x46585030;  // "FXP0"
inline constexpr uint32_t fxe2Magic = 0x46585032;  // "FXP2"

// Every how many chunks the progress line is rewritten.
inline constexpr int32_t progressInterval = 10;

// The 8-byte prefix of crunched data at `at`: the magic, most significant
// byte first, and the input length, little-endian.
void putCrunchedDataPrefix(uint8_t* at, uint32_t magic, uint32_t inputLength);

// The progress line "Crunching (consumed/inputLength)"; each rewrite starts
// with a carriage return to overwrite the one before.
std::string progressText(bool rewrite, int64_t consumed, int32_t inputLength);

// Writes the zero bytes that make `crunchedSize` bytes of crunched data a
// multiple of 4. Returns the new size, or -1 after its "** Error writing
// file (1).." line.
int32_t writeZeroPadding(OutputStream& writer, int32_t crunchedSize);

// Returns the bytes written (framing and padding included), or -1 after a
// failure, whose "** Error writing file" line has been printed.
int32_t writeCrunchedData(Cruncher& engine, CrunchParameters& parameters, OutputStream& writer, uint32_t magic,
                          int32_t inputLength);
