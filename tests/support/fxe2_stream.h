// Running the FXE2 engine in-process over bytes held in memory, and framing
// its chunks into crunched data the way the driver does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engines/algorithm_descriptor.h"
#include "engines/crunch_parameters.h"
#include "streams/stream_interfaces.h"
#include "support/memory_streams.h"

// The 8-byte prefix of FXE2 crunched data: "FXP2" and the unpacked length.
std::vector<uint8_t> fxe2DataPrefix(uint32_t length);

// The FXE2 row's parameters, over a chunk buffer of the test's own.
CrunchParameters fxe2Parameters(uint8_t* chunkBuffer, InputStream* reader, TokenList* tokens);

struct CrunchedRun {
    std::vector<uint8_t> data;        // magic, length, chunks, end marker, padding
    std::vector<int32_t> chunkSizes;  // crunch results, size words included
    int32_t inputBytes = 0;           // the engine's statistics at the end
    int32_t literalBytes = 0;
    int32_t matchedBytes = 0;
    int32_t outputBytes = 0;
};

// Crunches the whole input with a fresh engine and frames the result.
CrunchedRun crunchFxe2(const std::vector<uint8_t>& input);
