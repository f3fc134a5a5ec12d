// Signatures of the four container operations that an algorithm's descriptor
// row names: what is written around the crunched data in FXE and GXB output.
#pragma once

#include <cstdint>

#include "container/stub_parameters.h"
#include "streams/stream_interfaces.h"

// Writes the 1128-byte FXE header; returns 1128, or -1 after its own message.
using WriteHeaderOperation = int32_t (*)(OutputStream& writer, const char* title, const char* author,
                                         const char* bmpPath, const char* rawPath);
// Patches the program size into both size fields of the FXE header; 0 or -1.
using FixHeaderOperation = int32_t (*)(OutputStream& writer, int32_t programSize);
// Writes the algorithm's decruncher stub; its length, or -1.
using WriteDecruncherOperation = int32_t (*)(OutputStream& writer);
// Fills the stub's parameter words at headerSize + 16; 76, or -1.
using FinishDecruncherOperation = int32_t (*)(OutputStream& writer, int32_t headerSize,
                                              const StubParameters& parameters);
