// Runs an engine in-process over bytes in memory, chunk by chunk, the way the
// driver does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/cruncher.h"
#include "engines/token_list.h"
#include "support/memory_streams.h"

struct ChunkRecord {
    std::vector<uint8_t> bytes;  // the chunk as crunch left it, header included
    bool stored;
    std::vector<Token> tokens;  // the match finder's tokens for this chunk
};

class EngineHarness {
public:
    EngineHarness(int32_t algorithm, std::vector<uint8_t> input, int32_t chunksPerRead = 16);

    // All chunks until crunch returns 0 (or a negative result, kept in lastResult).
    std::vector<ChunkRecord> allChunks();

    Cruncher& engine() { return *cruncher; }
    int32_t lastResult = 0;

private:
    std::unique_ptr<Cruncher> cruncher;
    std::unique_ptr<TokenList> tokens;
    MemoryInput input;
    CrunchParameters parameters;
};

// The whole crunched data of `input`, as `pressling -d -A algorithm` writes it.
std::vector<uint8_t> crunchInMemory(int32_t algorithm, const std::vector<uint8_t>& input);

// Builds inputs in which a two-byte string repeats only where a test copies
// on purpose: fresh bytes never repeat a pair that the input already holds.
class DistinctPairBuilder {
public:
    explicit DistinctPairBuilder(uint32_t seed = 1);
    // Appends n fresh bytes; when `next` is given, the last of them also
    // forms a new pair with that byte (the first byte of a following copy).
    DistinctPairBuilder& fresh(size_t n, int next = -1);
    // Appends a copy of n bytes from `from` on.
    DistinctPairBuilder& copy(size_t from, size_t n);
    const std::vector<uint8_t>& bytes() const { return content; }

private:
    bool used(int first, int second) const { return usedPairs[first * 256 + second]; }
    void markLastPair();

    std::vector<uint8_t> content;
    std::vector<bool> usedPairs;
    uint32_t state;
};

// A byte string of the given length in which no two-byte string occurs twice
// (a prefix of a de Bruijn sequence over bytes; at most 65537 bytes).
std::vector<uint8_t> uniquePairBytes(size_t length);
