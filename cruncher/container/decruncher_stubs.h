// Format: docs/stub-frame.md
// The decruncher stubs: writing them in front of the crunched data, and
// filling their parameter words once the sizes are known. All of them share
// the header layout and the parameter words; the oversize warning counts
// what each stub needs behind the start of the unpacked block, for FXE3 its
// working area too.
#pragma once

#include <cstdint>

#include "container/stub_parameters.h"
#include "streams/stream_interfaces.h"

int32_t writeFxe0Decruncher(OutputStream& writer);
int32_t finishFxe0Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters);
int32_t writeFxe2Decruncher(OutputStream& writer);
int32_t finishFxe2Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters);
int32_t writeFxe3Decruncher(OutputStream& writer);
int32_t finishFxe3Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters);

// True when the oversize warning applies: the unpacked block of
// `inputSize` bytes starting at `dataStart` (B), with any working memory
// that the algorithm's stub keeps behind it, would reach above the limit.
bool unpackedMemoryOversized(int algorithm, uint32_t dataStart, int32_t inputSize);
