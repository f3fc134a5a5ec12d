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
    // Slots and counts fit in 16 bits (the window is at most 65535 bytes).
    struct Head {
        uint16_t newest;   // slot of the newest position with this key, 0 for none
        uint16_t count;    // positions with this key in the window
        uint32_t entered;  // positions with this key entered since reset
    };
    // The links table, by slot: four arrays in one allocation.
    //
    // The chains of a key are walked through a finer index: every position is
    // also chained to the previous one whose first three bytes hash alike
    // (`older`, an entry number + 1). A walk's first candidate, the key's
    // newest position, always yields a match of 2 or more, and after it only
    // candidates that share the third byte can be longer, so the walk passes
    // over exactly the candidates that could not change its result. How far
    // down its key's chain a candidate lies follows from `ordinal`, its rank
    // among the positions entered with that key, so the step limit holds as
    // for a walk through every position of the key.
    struct Links {
        uint32_t* older;       // entry number + 1 of the previous position with the same 3-byte hash
        uint32_t* ordinal;     // the value of heads[key].entered when the position was entered
        uint16_t* lengthHint;  // 0x8000 on entry, lowered by taken matches
        uint16_t* key;         // the position's key, needed when it leaves the window
    };
    static constexpr int32_t hashCount = 65536;

    void insertPosition();
    void enterPositions(int32_t count);
    // Links the position numbered `number` at `slotOfIt` into the 3-byte chains.
    void chainByThreeBytes(int32_t slotOfIt, uint32_t number, const uint8_t* bytes);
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
    uint32_t* hashHeads = nullptr;  // hashCount entries: entry number + 1 of the newest position, 0 for none
    bool headsClear = true;         // both head tables are still as allocated, all zero

    int32_t position = 0;
    int32_t chunkEnd = 0;
    int32_t chunkBegin = 0;
    int32_t lastReadLength = 0;
    int32_t pending = 0;
    int32_t slot = 1;
    int32_t slotsUsed = 0;
    uint32_t entered = 0;          // positions entered since reset: the number of the next one
    int32_t unchainedSlot = 0;     // a block's last position, whose third byte comes with the next block
    uint32_t unchainedNumber = 0;
    uint16_t key = 0;
    bool firstCall = true;
    bool endOfInput = false;
};
