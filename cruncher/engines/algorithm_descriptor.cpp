#include "engines/algorithm_descriptor.h"

#include "container/decruncher_stubs.h"
#include "container/fxe_header.h"

uint8_t sharedChunkBuffer[chunkBufferSize];

const AlgorithmDescriptor algorithmDescriptors[algorithmCount] = {
    // FXE0
    {sharedChunkBuffer, chunkBufferSize, 0x11D, 0x3F00, 0x700, 0x100, 0x3F00, writeHeader, fixHeader,
     writeFxe0Decruncher, finishFxe0Decruncher},
    // no algorithm 1
    {nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
    // FXE2
    {sharedChunkBuffer, chunkBufferSize, 0x100, 0x100, 0x3F, 0x200, 0x7FFF, writeHeader, fixHeader,
     writeFxe2Decruncher, finishFxe2Decruncher},
    // FXE3: a whole-input engine, no chunks and no match finder parameters
    {nullptr, 0, 0, 0, 0, 0, 0, writeHeader, fixHeader, writeFxe3Decruncher, finishFxe3Decruncher},
};

CrunchParameters parametersFrom(const AlgorithmDescriptor& row, InputStream* reader, TokenList* tokenList) {
    return CrunchParameters{row.outputBuffer,          row.outputCapacity, row.goodMatchLength,
                            row.maxMatchLength,        row.maxShortMatchDistance,
                            row.maxChainSteps,         row.tokenCapacity,  reader,
                            tokenList};
}
