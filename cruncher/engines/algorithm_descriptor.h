// One constant row per algorithm number: the engine's search parameters, the
// shared chunk buffer, and the container operations written around the data.
#pragma once

#include <cstdint>

#include "container/container_operations.h"
#include "engines/crunch_parameters.h"

inline constexpr int32_t chunkBufferSize = 0xC000;  // 49152 bytes

// The one chunk buffer of the program; both rows point to it.
extern uint8_t sharedChunkBuffer[chunkBufferSize];

struct AlgorithmDescriptor {
    uint8_t* outputBuffer;
    int32_t outputCapacity;
    int32_t goodMatchLength;
    int32_t maxMatchLength;
    int32_t maxShortMatchDistance;
    int32_t maxChainSteps;
    int32_t tokenCapacity;
    WriteHeaderOperation writeHeader;
    FixHeaderOperation fixHeader;
    WriteDecruncherOperation writeDecruncher;
    FinishDecruncherOperation finishDecruncher;
};

inline constexpr int32_t algorithmCount = 4;

// Indexed by algorithm number: 0 FXE0, 1 empty, 2 FXE2, 3 FXE3. FXE3 codes
// the whole input as one stream (engines/fxe3/fxe3_encoder.h): its row carries
// only the container operations, and its numeric fields are unused.
extern const AlgorithmDescriptor algorithmDescriptors[algorithmCount];

// Copies the row's seven engine fields (the buffer and six numbers) into
// fresh parameters.
CrunchParameters parametersFrom(const AlgorithmDescriptor& row, InputStream* reader, TokenList* tokenList);
