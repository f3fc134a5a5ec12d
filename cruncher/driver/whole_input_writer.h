// Writes the crunched data of an engine that codes the whole input as one
// stream (FXE3): the input is read whole, encoded, and framed like the
// chunked formats' data (magic, input length, then the stream instead of
// chunks, and zero padding to a multiple of 4, with no end marker), with the
// same progress lines meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

inline constexpr uint32_t fxe3Magic = 0x46585033;  // "FXP3"

// The crunched data around an FXE3 stream, in memory: "FXP3", the length
// word, the stream and zero padding to a multiple of 4.
std::vector<uint8_t> frameFxe3(const std::vector<uint8_t>& stream, uint32_t length);

// Returns the bytes written (framing and padding included), or -1 after a
// failure, whose "** Error writing file" or "** Error: not enough memory.."
// line has been printed.
int32_t writeWholeInputCrunchedData(InputStream& reader, OutputStream& writer, int32_t inputLength);
