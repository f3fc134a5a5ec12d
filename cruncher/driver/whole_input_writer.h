// The crunched data of an engine that codes the whole input as one stream
// (FXE3): the input is read whole and encoded first, with the same progress
// lines as the chunked formats, and only then written, framed like the
// chunked formats' data (magic, input length, then the stream instead of
// chunks, and zero padding to a multiple of 4, with no end marker); so no
// output file exists while the long encoding runs.
#pragma once

#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

inline constexpr uint32_t fxe3Magic = 0x46585033;  // "FXP3"

// The crunched data around an FXE3 stream, in memory: "FXP3", the length
// word, the stream and zero padding to a multiple of 4.
std::vector<uint8_t> frameFxe3(const std::vector<uint8_t>& stream, uint32_t length);

// Reads `inputLength` bytes from `reader` and encodes them into `stream`.
// False after a failure, whose "** Error writing file" or "** Error: not
// enough memory.." line has been printed.
bool encodeWholeInput(InputStream& reader, int32_t inputLength, std::vector<uint8_t>& stream);

// Writes the framed `stream`. Returns the bytes written (framing and
// padding included), or -1 after a failure, whose "** Error writing file"
// line has been printed.
int32_t writeWholeInputCrunchedData(const std::vector<uint8_t>& stream, OutputStream& writer, int32_t inputLength);
