// The FXE0 engine: byte-oriented LZ with control bytes that carry one flag
// bit per item plus the offset class and length codes.
#pragma once

#include <cstdint>

#include "engines/counting_cruncher.h"
#include "engines/lz2min.h"

class Fxe0Cruncher : public CountingCruncher, public LZ2min {
public:
    static constexpr int32_t windowLength = 0x3F00;  // 16128
    static constexpr int32_t chunkLength = 0x3F00;

    explicit Fxe0Cruncher(int32_t chunksPerRead);

    int32_t crunch(CrunchParameters& parameters, bool& stored) override;
    int32_t start(CrunchParameters& parameters) override;

private:
    // Appends `count` code bits (1..8) of `value`, most significant first.
    void putBits(int32_t count, uint32_t value);
    void putMatch(int32_t distance, int32_t length);

    int32_t bitsFree = 8;
    uint32_t bitAccumulator = 0;
    uint8_t* controlByte = nullptr;
    uint8_t* output = nullptr;
};
