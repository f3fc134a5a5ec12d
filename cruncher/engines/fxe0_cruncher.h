// Format: docs/fxe0.md
//
// The FXE0 engine: byte-oriented LZ for the fastest unpacking.
//
// Algorithm. Each chunk of up to 16128 input bytes (the match finder's,
// lz2min.h) becomes one byte stream of data bytes and control bytes. Every
// item, a literal or a match, puts one data byte (the literal, or the
// distance's low part) and then code bits into the control bytes, most
// significant bit first: 1 for a literal; for a match 0, the distance class
// k (0..5, each class 256 << k distances wide) in unary, k extra distance
// bits, and the length in 2j bits (2 to 31) or 0000 followed by length
// bytes in the data stream (32 and more: 0xFF bytes, then the rest).
//
// Parse rule. The match finder's one-step lazy parse with a window and a
// chunk of 16128 bytes, matches up to 16128 bytes, searches ending at 285
// bytes, and matches of two bytes only up to 1792 bytes back.
//
// Invariants.
// - A control byte stands exactly where the previous one became full: the
//   next one is given its place in the stream the moment a bit fills the
//   current one, even when no bit follows (the chunk then ends with an
//   insignificant byte).
// - No bit crosses a chunk boundary; every chunk starts a fresh control byte.
// - The chunk word's bit 15 tells compressed (1) from stored (0). A chunk
//   whose output reaches the buffer's capacity is written stored, as the
//   input bytes themselves; at most 18147 bytes a chunk, the word never
//   reads 0xFFFF.
//
// What makes it fast. One pass over the tokens straight into the shared
// chunk buffer, bits gathered in a 32-bit accumulator, each control byte
// stored once; the decoder reads whole bytes and single bits, no tables.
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
