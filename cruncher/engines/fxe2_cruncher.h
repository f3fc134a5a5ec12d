// The FXE2 engine: each chunk of up to 32767 input bytes is coded with two
// canonical Huffman codes built for that chunk alone, a main code over
// literals, the end symbol and 120 match classes, and a length code with
// which the main code's lengths are sent.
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
