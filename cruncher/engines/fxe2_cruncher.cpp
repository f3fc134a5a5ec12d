/*
 * Codes one FXE2 chunk per crunch call. nextChunk fills the token list; codeTokens then counts the
 * symbols, builds the main code, and builds the length code over the main code lengths. It
 * computes the exact coded size and refuses a chunk that would not fit. Otherwise it writes the
 * size word, 16 three-bit length-code lengths, the 377 main lengths, the symbols with their extra
 * bits, and the end symbol. put packs the bits into little-endian 16-bit words. Both builders live
 * as long as the engine and are cleared for each chunk.
 */
#include "engines/fxe2_cruncher.h"

#include <bit>
#include <cstring>

#include "engines/token_list.h"

namespace {

constexpr int32_t lengthFieldBits = 3;
constexpr int32_t wordBits = 16;

// floor(log2(value)) for value >= 1.
int32_t classOf(int32_t value) { return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(value))) - 1; }

}  // namespace

Fxe2Cruncher::Fxe2Cruncher(int32_t chunksPerRead) : LZ2min(windowLength, chunkLength, chunksPerRead) {
    mainCodes = std::make_unique<HuffmanBuilder>(mainSymbolCount, mainLengthLimit);
    lengthCodes = std::make_unique<HuffmanBuilder>(lengthSymbolCount, lengthLengthLimit);
}

int32_t Fxe2Cruncher::start(CrunchParameters& parameters) {
    clearCounters();
    std::memset(lengthCodeLengths, 0, sizeof lengthCodeLengths);
    std::memset(mainCodeLengths, 0, sizeof mainCodeLengths);
    return reset(parameters);
}

int32_t Fxe2Cruncher::crunch(CrunchParameters& parameters, bool& stored) {
    stored = false;
    parameters.tokenList->count = 0;
    const int32_t consumed = nextChunk(parameters);
    if (consumed <= 0) return consumed;
    inputBytes += consumed;
    return codeTokens(parameters);
}

inline void Fxe2Cruncher::put(uint32_t value, int32_t k) {
    bitBuffer = (bitBuffer << k) | value;
    // A word fills when k reaches the free bits. Its 16 bits are taken from above the excess bits,
    // and the mask drops older bits still held higher in bitBuffer. Because k is at most 15,
    // bitsFree stays between 1 and 16.
    if (k >= bitsFree) {
        const int32_t excess = k - bitsFree;
        const uint32_t word = (bitBuffer >> excess) & 0xFFFF;
        output[0] = static_cast<uint8_t>(word);
        output[1] = static_cast<uint8_t>(word >> 8);
        output += 2;
        bitsFree = wordBits - excess;
    } else {
        bitsFree -= k;
    }
}

int64_t Fxe2Cruncher::countSymbols(TokenList& tokens) {
    int64_t extraBits = 0;
    for (int32_t t = 0; t < tokens.count; ++t) {
        Token& token = tokens.items[t];
        if (token.length == 0) {
            for (int32_t i = 0; i < token.distanceOrCount; ++i) mainCodes->count(token.source[i]);
        } else {
            // Example: distance 100 and length 10 give d = 6 and n = classOf(9) = 3, so the symbol
            // is 257 + 48 + 3 = 308 with 9 extra bits. Lengths 2..256 give n 0..7, and distances
            // up to 32767 give d 0..14.
            const int32_t d = classOf(token.distanceOrCount);
            const int32_t n = classOf(token.length - 1);
            token.symbol = firstMatchSymbol + 8 * d + n;
            mainCodes->count(token.symbol);
            extraBits += d + n;
        }
    }
    mainCodes->count(endSymbol);
    return extraBits;
}

int64_t Fxe2Cruncher::codedSize(int64_t extraBits) const {
    // After the builds every entry's weight is a code length; the counts of
    // the main symbols are kept in symbolCounts.
    int64_t bits = int64_t{lengthFieldBits} * lengthSymbolCount + extraBits;
    // Each main symbol costs its own length's code in the length code, plus its count times its
    // code length. Example: 100 bits round up to 7 words, or 16 bytes with the size word.
    for (int32_t s = 0; s < mainSymbolCount; ++s) {
        bits += lengthCodes->entry(mainCodeLengths[s]).weight;
        bits += int64_t{symbolCounts[s]} * mainCodeLengths[s];
    }
    const int64_t words = (bits + wordBits - 1) / wordBits;
    return 2 + 2 * words;
}

int32_t Fxe2Cruncher::codeTokens(CrunchParameters& parameters) {
    TokenList& tokens = *parameters.tokenList;
    mainCodes->clear();
    lengthCodes->clear();

    const int64_t extraBits = countSymbols(tokens);
    // The counts are copied before build, since afterwards the entries' weights hold code lengths.
    for (int32_t s = 0; s < mainSymbolCount; ++s) symbolCounts[s] = mainCodes->entry(s).weight;

    mainCodes->build();
    std::memcpy(mainCodeLengths, mainCodes->lengthBytes(), mainSymbolCount);
    // The length code's alphabet is the main code lengths 0..15, each weighted by how many main
    // symbols have it.
    for (int32_t s = 0; s < mainSymbolCount; ++s) lengthCodes->count(mainCodeLengths[s]);
    lengthCodes->build();
    std::memcpy(lengthCodeLengths, lengthCodes->lengthBytes(), lengthSymbolCount);

    // The guard against the chunk buffer. The chunks of the match finder stay
    // far below it (32767 random bytes, the worst case seen, take about 33 KB),
    // but the limited code lengths give no tight bound of their own, so a
    // chunk that would not fit is refused before anything is written.
    if (codedSize(extraBits) > parameters.outputCapacity) return -1;

    uint8_t* const chunk = parameters.outputBuffer;
    output = chunk + 2;
    bitsFree = wordBits;
    bitBuffer = 0;

    for (int32_t v = 0; v < lengthSymbolCount; ++v) put(lengthCodeLengths[v], lengthFieldBits);
    for (int32_t s = 0; s < mainSymbolCount; ++s) putCode(lengthCodes->entry(mainCodeLengths[s]));

    int32_t chunkLiterals = 0;
    int32_t chunkMatches = 0;
    int32_t chunkMatched = 0;
    for (int32_t t = 0; t < tokens.count; ++t) {
        const Token& token = tokens.items[t];
        if (token.length == 0) {
            chunkLiterals += token.distanceOrCount;
            for (int32_t i = 0; i < token.distanceOrCount; ++i) putCode(mainCodes->entry(token.source[i]));
        } else {
            ++chunkMatches;
            chunkMatched += token.length;
            putCode(mainCodes->entry(token.symbol));
            // The class fields come back out of the symbol that countSymbols kept. Extra bits are
            // the value less its class's lowest member. Example: symbol 308 for length 10 and
            // distance 100 sends 1 in 3 bits, then 36 in 6 bits.
            const int32_t n = (token.symbol - firstMatchSymbol) % 8;
            const int32_t d = (token.symbol - firstMatchSymbol) / 8;
            if (n > 0) put(static_cast<uint32_t>(token.length - 1 - (1 << n)), n);
            if (d > 0) put(static_cast<uint32_t>(token.distanceOrCount - (1 << d)), d);
        }
    }
    putCode(mainCodes->entry(endSymbol));
    // Zero bits pad the last word, so the chunk ends on a word boundary and the next size word
    // lands at an even offset.
    if (bitsFree < wordBits) put(0, bitsFree);

    const int32_t size = static_cast<int32_t>(output - chunk);
    chunk[0] = static_cast<uint8_t>(size);
    chunk[1] = static_cast<uint8_t>(size >> 8);
    literalBytes += chunkLiterals;
    matches += chunkMatches;
    matchedBytes += chunkMatched;
    outputBytes += size;
    return size;
}
