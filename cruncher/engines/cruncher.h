// The interface of the two compression engines.
#pragma once

#include <cstdint>

#include "engines/crunch_parameters.h"

class Cruncher {
public:
    virtual ~Cruncher() = default;
    // Codes the next chunk into parameters.outputBuffer and returns its size
    // (2-byte chunk header included); 0 at the end of the input; negative when
    // reading failed. `stored` tells whether the chunk was emitted uncompressed.
    virtual int32_t crunch(CrunchParameters& parameters, bool& stored) = 0;
    virtual int32_t matchCount() = 0;
    virtual int32_t literalByteCount() = 0;
    virtual int32_t matchByteCount() = 0;
    virtual int32_t outputByteCount() = 0;
    virtual int32_t inputByteCount() = 0;
    // Zeroes the counters and resets the match finder; reads nothing.
    virtual int32_t start(CrunchParameters& parameters) = 0;
};
