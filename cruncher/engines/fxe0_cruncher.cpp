/*
 * Codes one FXE0 chunk per crunch call into the shared chunk buffer: a 2-byte chunk word, then
 * data bytes interleaved with control bytes. crunch walks the match finder's tokens, putMatch
 * turns each match into a data byte and code bits, and putBits fills the control bytes. When the
 * output reaches the buffer's capacity, the chunk is stored instead. start clears the counters and
 * resets the match finder before the first crunch.
 */
#include "engines/fxe0_cruncher.h"

#include <cstring>

#include "engines/token_list.h"

namespace {

// Bit 15 of the chunk word marks a compressed chunk; a stored chunk's word is its size alone, at
// most 16130.
constexpr int32_t compressedFlag = 0x8000;
constexpr int32_t longLengthBase = 32;
constexpr int32_t distanceClassCount = 6;

}  // namespace

Fxe0Cruncher::Fxe0Cruncher(int32_t chunksPerRead) : LZ2min(windowLength, chunkLength, chunksPerRead) {}

int32_t Fxe0Cruncher::start(CrunchParameters& parameters) {
    clearCounters();
    return reset(parameters);
}

inline void Fxe0Cruncher::putBits(int32_t count, uint32_t value) {
    bitAccumulator = (bitAccumulator << count) | value;
    if (bitsFree > count) {
        bitsFree -= count;
        return;
    }
    // The control byte is full: store it and give the next one its place now.
    const int32_t excess = count - bitsFree;
    *controlByte = static_cast<uint8_t>(bitAccumulator >> excess);
    controlByte = output++;
    bitsFree = 8 - excess;
}

void Fxe0Cruncher::putMatch(int32_t distance, int32_t length) {
    // Distance classes k = 0..5 cover 256 << k distances each.
    int32_t k = 0;
    int32_t remainder = distance - 1;
    // Example: distance 300 gives remainder 299, which falls past class 0's 256 into class 1 as
    // 43; the data byte is 21 and the extra bit is 1. Class 5 takes the rest, up to 8191.
    while (k < distanceClassCount - 1 && remainder >= (256 << k)) {
        remainder -= 256 << k;
        ++k;
    }
    *output++ = static_cast<uint8_t>(remainder >> k);
    if (k < distanceClassCount - 1) {
        putBits(k + 2, 1);  // flag 0, k zeros, a one
    } else {
        putBits(k + 1, 0);  // flag 0, five zeros
    }
    if (k > 0) putBits(k, static_cast<uint32_t>(remainder) & ((1u << k) - 1));

    if (length < longLengthBase) {
        // The length itself in 2j bits, 2^j <= length < 2^(j+1).
        int32_t j = 1;
        while (length >= (2 << j)) ++j;
        // Example: length 5 has j = 2 and is sent as 0101; 2 is sent as 10 and 31 as 00011111, so
        // no short length starts with four zeros.
        putBits(2 * j, static_cast<uint32_t>(length));
    } else {
        putBits(4, 0);
        int32_t rest = length - longLengthBase;
        // Example: length 300 leaves 268, sent as 0xFF and then 13; a rest of exactly 255 is sent
        // as 0xFF and then 0.
        while (rest >= 255) {
            *output++ = 0xFF;
            rest -= 255;
        }
        *output++ = static_cast<uint8_t>(rest);
    }
}

int32_t Fxe0Cruncher::crunch(CrunchParameters& parameters, bool& stored) {
    TokenList& tokens = *parameters.tokenList;
    tokens.count = 0;
    stored = false;

    const int32_t consumed = nextChunk(parameters);
    if (consumed <= 0) return consumed;
    inputBytes += consumed;

    uint8_t* const chunk = parameters.outputBuffer;
    uint8_t* const bufferEnd = chunk + parameters.outputCapacity;
    controlByte = chunk + 2;
    output = chunk + 3;
    bitsFree = 8;
    bitAccumulator = 0;

    for (int32_t t = 0; t < tokens.count; ++t) {
        const Token& token = tokens.items[t];
        if (token.length == 0) {
            literalBytes += token.distanceOrCount;
            for (int32_t i = 0; i < token.distanceOrCount; ++i) {
                *output++ = token.source[i];
                putBits(1, 1);
            }
        } else {
            ++matches;
            matchedBytes += token.length;
            putMatch(token.distanceOrCount, token.length);
        }
        if (output >= bufferEnd) {
            stored = true;
            break;
        }
    }
    // The last partly filled control byte gets its bits moved to the top, with zeros below them.
    if (bitsFree < 8) *controlByte = static_cast<uint8_t>(bitAccumulator << bitsFree);

    int32_t size;
    int32_t header;
    if (stored) {
        std::memcpy(chunk + 2, chunkStart(), static_cast<size_t>(consumed));
        size = consumed + 2;
        header = size;
    } else {
        size = static_cast<int32_t>(output - chunk);
        header = compressedFlag + size;
    }
    // The chunk word is written low byte first: a 1000-byte compressed chunk gets 0x83E8, written
    // as E8 83.
    chunk[0] = static_cast<uint8_t>(header);
    chunk[1] = static_cast<uint8_t>(header >> 8);
    outputBytes += size;
    return size;
}
