// LZ2min: the match finder shared by the FXE0 and FXE2 engines.
// Formats: docs/fxe0.md and docs/fxe2.md (the streams it feeds).
//
// Algorithm. The input is read in blocks of chunkLength x chunksPerRead
// bytes (plus one byte, which tells whether the input goes on and completes
// the key of the block's last position). The buffer keeps the windowSize
// bytes before the block as history, so matches reach back across chunks and
// blocks. Every position gets a slot, 1..windowSize in turn, and is entered
// in the chain of its key, the two bytes at the position as one 16-bit
// number: 65536 heads, one per key, with no hashing and no collisions. Each
// position is also linked to the previous one whose first three bytes hash
// alike, and the search walks that finer chain: after the key's newest
// position (always a match of two bytes) only candidates that share the
// third byte can be longer.
//
// Parse rule. One step of lazy matching, chunk by chunk. At each position
// the longest match is searched (unless the previous position's match
// already reached goodMatchLength), then the previous position's match is
// decided: one of length 2 is taken when its distance is at most
// maxShortMatchDistance, whatever follows; a longer one is taken when it is
// at least as long as the current position's match, else its first byte
// becomes a literal. Chunks under 64 bytes are literal runs, unsearched.
//
// Invariants.
// - Only a strictly longer candidate replaces the best, and candidates come
//   newest first, so among equally long matches the nearest wins.
// - A search stops at the first match of goodMatchLength or more (">=").
// - Distances run 1..windowSize: the position exactly windowSize back (its
//   slot about to be reused) is still in the window; one further is not.
// - A key's count is the number of its positions still in the window, and
//   a candidate's ordinal gives its rank in the key's chain, so the step
//   limit (maxChainSteps) counts as if every position of the key were
//   walked, and no walk reaches a position that has left.
// - A match never passes the chunk end nor maxMatchLength; the tokens of a
//   chunk cover it exactly, in order.
//
// What makes it fast. The key needs no hash; the 3-byte chain skips every
// candidate that could not change the result; each candidate is first tested
// on the one byte at the current best length; bytes are compared eight at a
// time; a taken match lowers its candidate's lengthHint, which ends later
// searches that reach it early; a search ends once the best match fills the
// room left; the head tables come zeroed from the system, so small inputs
// touch only a few pages of them; one read serves many chunks.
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
    // The links table, by slot: one record per slot, so that a candidate of
    // the chain walk costs one cache line, not one per field.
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
    struct Link {
        uint32_t older;       // entry number + 1 of the previous position with the same 3-byte hash
        uint32_t ordinal;     // the value of heads[key].entered when the position was entered
        uint16_t lengthHint;  // 0x8000 on entry, lowered by taken matches
        uint16_t key;         // the position's key, needed when it leaves the window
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

    uint8_t* buffer = nullptr;      // bufferLength + 8 bytes
    Head* heads = nullptr;          // 65536 entries
    Link* links = nullptr;          // windowSize + 1 entries
    uint32_t* hashHeads = nullptr;  // hashCount entries: entry number + 1 of the newest position, 0 for none
    bool headsClear = true;         // both head tables are still as allocated, all zero

    int32_t position = 0;
    int32_t chunkEnd = 0;
    int32_t chunkBegin = 0;
    int32_t lastReadLength = 0;
    int32_t pending = 0;
    int32_t slot = 1;
    int32_t slotsUsed = 0;
    uint32_t entered = 0;       // positions entered since reset: the number of the next one
    int32_t unchainedSlot = 0;  // a block's last position, whose third byte comes with the next block
    uint32_t unchainedNumber = 0;
    uint16_t key = 0;
    bool firstCall = true;
    bool endOfInput = false;
};
