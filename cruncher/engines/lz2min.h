// The match finder shared by both engines: reads the input in large blocks,
// keeps a sliding window, finds repeated strings of two bytes or more through
// chains keyed by the two bytes themselves, and parses each chunk with a
// one-step lazy rule into the TokenList.
#pragma once

#include <cstdint>

#include "engines/crunch_parameters.h"

class LZ2min {
public:
    // Throws std::invalid_argument("LZ2min::LZ2min - bad arguments.") when
    // chunksPerRead < 1, chunkLength > windowSize or the window is larger than
    // 65535 bytes; allocation failures pass on.
    LZ2min(int32_t windowSize, int32_t chunkLength, int32_t chunksPerRead);
    virtual ~LZ2min();

    LZ2min(const LZ2min&) = delete;
    LZ2min& operator=(const LZ2min&) = delete;

    // Prepares for a new input; returns 0.
    int32_t reset(CrunchParameters& parameters);
    // Appends the tokens of the next chunk and returns the input bytes they
    // cover (1..chunkLength), 0 at the end of the input, negative on a read failure.
    int32_t nextChunk(CrunchParameters& parameters);

protected:
    // Buffer index of the current chunk's first byte, valid after nextChunk.
    const uint8_t* chunkStart() const { return buffer + chunkBegin; }

private:
    // Slots and counts fit in 16 bits (the window is at most 65535 bytes),
    // which keeps the tables that every chain walk touches small.
    struct Head {
        uint16_t newest;  // slot of the newest position with this key, 0 for none
        uint16_t count;   // positions with this key in the window
    };
    // The links table, by slot: three arrays of windowSize + 1 entries in one
    // allocation, the one that chain walks follow kept apart and compact.
    struct Links {
        uint16_t* older;        // slot of the next older position with the same key
        uint16_t* lengthHint;   // 0x8000 on entry, lowered by taken matches
        uint16_t* key;          // the position's key, needed when it leaves the window
    };

    void insertPosition();
    void enterPositions(int32_t count);
    void lazyParse(const CrunchParameters& parameters);
    void findLongestMatch(const CrunchParameters& parameters, int32_t& bestLength, int32_t& bestDistance,
                          int32_t& bestSlot);

    int32_t windowSize;
    int32_t chunkLength;
    int32_t bufferLength;
    int32_t readLength;

    uint8_t* buffer = nullptr;  // bufferLength + 8 bytes
    Head* heads = nullptr;      // 65536 entries
    Links links{};              // windowSize + 1 entries each

    int32_t position = 0;
    int32_t chunkEnd = 0;
    int32_t chunkBegin = 0;
    int32_t lastReadLength = 0;
    int32_t pending = 0;
    int32_t slot = 1;
    int32_t slotsUsed = 0;
    uint16_t key = 0;
    bool firstCall = true;
    bool endOfInput = false;
};
