#include "engines/algorithm_descriptor.h"

#include "container/decruncher_stubs.h"
#include "container/fxe_header.h"

uint8_t sharedChunkBuffer[chunkBufferSize];

// The numbers are part of the FXE0 and FXE2 formats: a different value
// parses differently and so changes the crunched bytes.
const AlgorithmDescriptor algorithmDescriptors[algorithmCount] = {
    {
        // FXE0
        .outputBuffer = sharedChunkBuffer,
        .outputCapacity = chunkBufferSize,  // also where the engine gives up and stores the chunk
        .goodMatchLength = 0x11D,           // 285: long enough that searching further rarely pays
        .maxMatchLength = 0x3F00,           // 16128: the longest length the FXE0 length code can say
        .maxShortMatchDistance = 0x700,     // 1792: farther 2-byte matches cost more than two literals
        .maxChainSteps = 0x100,             // 256 candidates: the speed the byte-oriented format is for
        .tokenCapacity = 0x3F00,            // one FXE0 chunk of 16128 bytes, at least a byte per token
        .writeHeader = writeHeader,
        .fixHeader = fixHeader,
        .writeDecruncher = writeFxe0Decruncher,
        .finishDecruncher = finishFxe0Decruncher,
    },
    {
        // no algorithm 1: the driver refuses it before it reads the table
        .outputBuffer = nullptr,
        .outputCapacity = 0,
        .goodMatchLength = 0,
        .maxMatchLength = 0,
        .maxShortMatchDistance = 0,
        .maxChainSteps = 0,
        .tokenCapacity = 0,
        .writeHeader = nullptr,
        .fixHeader = nullptr,
        .writeDecruncher = nullptr,
        .finishDecruncher = nullptr,
    },
    {
        // FXE2
        .outputBuffer = sharedChunkBuffer,
        .outputCapacity = chunkBufferSize,  // a chunk's coded size always fits, with room to spare
        .goodMatchLength = 0x100,           // 256: the longest match, so a full match ends the search
        .maxMatchLength = 0x100,            // 256: what the FXE2 length symbols can say
        .maxShortMatchDistance = 0x3F,      // 63: farther 2-byte matches lose to Huffman-coded literals
        .maxChainSteps = 0x200,             // 512 candidates: the size format searches deeper
        .tokenCapacity = 0x7FFF,            // one FXE2 chunk of 32767 bytes, at least a byte per token
        .writeHeader = writeHeader,
        .fixHeader = fixHeader,
        .writeDecruncher = writeFxe2Decruncher,
        .finishDecruncher = finishFxe2Decruncher,
    },
    {
        // FXE3: a whole-input engine (engines/fxe3/fxe3_encoder.h); no chunks, no
        // chain parameters, only the container operations
        .outputBuffer = nullptr,
        .outputCapacity = 0,
        .goodMatchLength = 0,
        .maxMatchLength = 0,
        .maxShortMatchDistance = 0,
        .maxChainSteps = 0,
        .tokenCapacity = 0,
        .writeHeader = writeHeader,
        .fixHeader = fixHeader,
        .writeDecruncher = writeFxe3Decruncher,
        .finishDecruncher = finishFxe3Decruncher,
    },
};

CrunchParameters parametersFrom(const AlgorithmDescriptor& row, InputStream* reader, TokenList* tokenList) {
    return CrunchParameters{row.outputBuffer,
                            row.outputCapacity,
                            row.goodMatchLength,
                            row.maxMatchLength,
                            row.maxShortMatchDistance,
                            row.maxChainSteps,
                            row.tokenCapacity,
                            reader,
                            tokenList};
}
