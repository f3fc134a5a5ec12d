// Format: docs/fxe2.md
//
// The FXE2 engine: LZ with canonical Huffman codes built per chunk.
//
// Algorithm. Each chunk of up to 32767 input bytes is coded with two
// canonical Huffman codes built for that chunk alone: a main code over 377
// symbols (256 literals, the end of the chunk, and 120 match classes
// 257 + 8d + n, with d the distance class and n the length class, each
// followed by n length bits and then d distance bits) limited to 15 bits,
// and a length code over the 16 code lengths 0..15, limited to 7 bits, with
// which the 377 main-code lengths are sent. Bits go into little-endian
// 16-bit words, most significant bit first.
//
// Parse rule. The match finder's one-step lazy parse (lz2min.h) with a
// window and a chunk of 32767 bytes, matches of 2 to 256 bytes, searches
// ending at 256 bytes, and matches of two bytes only up to 63 bytes back.
//
// Invariants.
// - Codes never carry over between chunks; matches do reach into earlier
//   chunks' output.
// - A chunk is a whole number of 16-bit words after its size word, so every
//   size word lies at an even offset; FXE2 never stores a chunk.
// - The chunk's size is computed from the counts and the code lengths before
//   anything is written; a chunk that would not fit in the output buffer is
//   refused (codeTokens returns -1).
// - Counts stay below 32768 each and 65536 in all (a chunk holds at most
//   32768 symbols), as the Huffman builder requires.
//
// What makes it fast. One counting pass, two builds over small alphabets,
// one writing pass; every code is looked up by symbol; nothing is allocated
// per chunk.
#pragma once

#include <cstdint>
#include <memory>

#include "engines/counting_cruncher.h"
#include "engines/huffman_builder.h"
#include "engines/lz2min.h"

class Fxe2Cruncher : public CountingCruncher, public LZ2min {
public:
    static constexpr int32_t windowLength = 0x7FFF;  // 32767
    static constexpr int32_t chunkLength = 0x7FFF;
    static constexpr int32_t mainSymbolCount = 377;  // 256 literals, the end, 120 match classes
    static constexpr int32_t endSymbol = 256;
    static constexpr int32_t firstMatchSymbol = 257;
    static constexpr int32_t lengthSymbolCount = 16;  // code lengths 0..15
    static constexpr int32_t mainLengthLimit = 15;
    static constexpr int32_t lengthLengthLimit = 7;

    explicit Fxe2Cruncher(int32_t chunksPerRead);

    int32_t crunch(CrunchParameters& parameters, bool& stored) override;
    int32_t start(CrunchParameters& parameters) override;

    // Codes the tokens now in parameters.tokenList as one chunk at
    // parameters.outputBuffer and returns its size N, the 2-byte size word
    // (holding N) included. The tokens' symbols must number below 65536, each
    // below 32768, as one chunk's always do. Returns -1 and writes nothing
    // when the chunk would not fit in parameters.outputCapacity bytes.
    // crunch() is nextChunk followed by this.
    int32_t codeTokens(CrunchParameters& parameters);

private:
    // Appends the k low bits of value (k = 1..15), most significant first.
    void put(uint32_t value, int32_t k);
    void putCode(const HuffmanEntry& entry) { put(entry.code, entry.weight); }
    // Counts the chunk's symbols and the extra bits of its matches; keeps
    // each match's symbol in its token.
    int64_t countSymbols(TokenList& tokens);
    // Size in bytes of the coded chunk, size word included.
    int64_t codedSize(int64_t extraBits) const;

    std::unique_ptr<HuffmanBuilder> lengthCodes;
    std::unique_ptr<HuffmanBuilder> mainCodes;
    uint8_t lengthCodeLengths[lengthSymbolCount] = {};
    uint8_t mainCodeLengths[mainSymbolCount] = {};
    uint16_t symbolCounts[mainSymbolCount] = {};  // the current chunk's main counts
    int32_t bitsFree = 16;
    uint32_t bitBuffer = 0;
    uint8_t* output = nullptr;
};
