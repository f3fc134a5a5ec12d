// The statistics that both engines keep over a whole input, and their getters.
#pragma once

#include <cstdint>

#include "engines/cruncher.h"

class CountingCruncher : public Cruncher {
public:
    int32_t matchCount() override { return matches; }
    int32_t literalByteCount() override { return literalBytes; }
    int32_t matchByteCount() override { return matchedBytes; }
    int32_t outputByteCount() override { return outputBytes; }
    int32_t inputByteCount() override { return inputBytes; }

protected:
    void clearCounters() { outputBytes = inputBytes = matches = literalBytes = matchedBytes = 0; }

    int32_t outputBytes = 0;   // chunk sizes returned, headers included
    int32_t inputBytes = 0;    // input bytes consumed
    int32_t matches = 0;       // match tokens coded
    int32_t literalBytes = 0;  // literal bytes coded
    int32_t matchedBytes = 0;  // input bytes covered by matches
};
