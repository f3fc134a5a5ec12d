// LZ2min: the match finder shared by the FXE0 and FXE2 engines.
// Formats: docs/fxe0.md and docs/fxe2.md (the streams it feeds).
//
// Algorithm. The input is read in blocks of chunkLength x chunksPerRead
// bytes (plus one byte, which tells whether the input goes on and completes
// the key of the block's last position). The buffer keeps the windowSize
// bytes before the block as history, so matches reach back across chunks and
// blocks. Every position gets a slot, 1..windowSize in turn, and a number,
// counting up, and is entered under its key, the two bytes at the position
// as one 16-bit number: 65536 heads, one per key, with no hashing and no
// collisions. Each position is also linked to the previous one whose first
// three bytes hash alike, to the previous one whose first four bytes hash
// alike and to the previous one whose first six bytes hash alike (a block's
// last positions join those chains when the next block brings their bytes),
// and the search walks those finer chains: after the key's newest position
// (always a match of two bytes) only candidates that share the third byte
// can be longer; once the best match has three bytes, only those that share
// the fourth as well; once it has five, only those that share six.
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
// - A candidate's ordinal gives its rank in its key's chain (the number of
//   the key's positions entered since it), so the step limit
//   (maxChainSteps) counts as if every position of the key were walked, and
//   no walk reaches a position that has left.
// - A walk visits, newest first, every candidate that could be longer than
//   the best so far (more, in fact: each is checked on its own bytes, so
//   hash collisions cost only time), and its stopping rules (the window's
//   edge, the step limit) only grow more certain with a candidate's age; so
//   it finds what a walk through every position of the key would find, and
//   the parse does not depend on the chains' hashes.
// - A taken match lowers the lengthHint of the current position's best
//   candidate, or of whichever position holds its key's newest slot when
//   nothing was searched.
// - A match never passes the chunk end nor maxMatchLength; the tokens of a
//   chunk cover it exactly, in order.
//
// What makes it fast. The key needs no hash, and a key's head keeps no
// count: its newest slot is known to be live when the bytes at its distance
// still hold the key. The 3-, 4- and 6-byte chains, each taken once the best
// match is long enough, pass over most candidates that could not change the
// result; each candidate is first tested on the one byte at the current best
// length; bytes are compared eight at a time; a taken match lowers its
// candidate's lengthHint, which ends later searches that reach it early; a
// search ends once the best match fills the room left. A link record is 10
// bytes, found by masking the position's number, so a step of the walk is a
// subtraction and a mask; a key's head is 4 bytes. The walk asks for the next
// link and its candidate's bytes before it tests a candidate, and entering a
// position asks for the head entries of the position a few places ahead: the
// tables are reached in no order. All the tables and the buffer are one
// block, on huge pages where the system offers them, since even a small
// input touches nearly every page of the tables; one read serves many chunks.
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
    // Slots fit in 16 bits (the window is at most 65535 bytes).
    struct Head {
        uint16_t newest;   // slot of the newest position with this key, 0 for none (stale once reused)
        uint16_t entered;  // positions with this key entered since reset, modulo 65536
    };
    // The links table, by position number modulo a power of two not below
    // the window (so a step of the walk is a subtraction and a mask): one
    // 10-byte record per position, so that a candidate of the walk costs one
    // cache line, not one per field. Slots stay for the key heads: a taken
    // match's hint goes to the record of whichever position holds the slot.
    //
    // A key's positions are walked through finer indexes: every position is
    // also chained to the previous one whose first three, four and six bytes
    // hash alike (older3, older4, older6), each link as the distance between
    // the two positions (0 for none within a window). A walk's first
    // candidate, the key's newest position, always yields a match of 2 or
    // more; after it only candidates that share the third byte can be longer,
    // once the best match has 3 bytes only those that share the fourth as
    // well, and from 5 bytes on only those that share six, so the walk goes
    // down the 3-byte chain, then the 4-byte one, then the 6-byte one, passing
    // over candidates that could not change its result. How far down its key's
    // chain a candidate lies follows from `ordinal`, its rank among the
    // positions entered with that key, so the step limit holds as for a walk
    // through every position of the key.
    struct Link {
        uint16_t older3;      // distance back to the previous position with the same 3-byte hash
        uint16_t older4;      // distance back to the previous position with the same 4-byte hash
        uint16_t older6;      // distance back to the previous position with the same 6-byte hash
        uint16_t ordinal;     // the value of heads[key].entered when the position was entered
        uint16_t lengthHint;  // 0x8000 on entry, lowered by taken matches
    };
    static constexpr int32_t hashCount = 65536;

    void insertPosition();
    void enterPositions(int32_t count);
    // Links the positions entered last whose 3, 4 or 6 bytes have come into
    // the buffer since (a block's last positions wait for the next block).
    void chainWaitingPositions();
    void chainByThreeBytes(Link& link, uint32_t number, const uint8_t* bytes);
    void chainByFourBytes(Link& link, uint32_t number, const uint8_t* bytes);
    void chainBySixBytes(Link& link, uint32_t number, const uint8_t* bytes);
    void lazyParse(const CrunchParameters& parameters);
    void findLongestMatch(const CrunchParameters& parameters, int32_t& bestLength, int32_t& bestDistance,
                          int32_t& bestSlot);

    int32_t windowSize;
    int32_t chunkLength;
    int32_t bufferLength;
    int32_t readLength;

    uint8_t* block = nullptr;   // all the tables and the buffer, in one allocation
    uint8_t* buffer = nullptr;  // bufferLength + 8 bytes
    Head* heads = nullptr;      // 65536 entries
    Link* links = nullptr;      // linkMask + 1 entries, by position number
    uint32_t linkMask = 0;
    // hashCount entries each: the number of the newest position with that
    // hash; numbers start above any window (at 65536), so 0 stands for none.
    uint32_t* hash3Heads = nullptr;
    uint32_t* hash4Heads = nullptr;
    uint32_t* hash6Heads = nullptr;
    bool headsClear = true;  // the head tables are still as allocated, all zero

    int32_t position = 0;
    int32_t chunkEnd = 0;
    int32_t chunkBegin = 0;
    int32_t lastReadLength = 0;
    int32_t pending = 0;
    int32_t slot = 1;
    uint32_t entered = 0;  // the number of the next position entered
    int32_t waiting3 = 0;  // positions entered last not yet in the 3-byte chains (0 or 1)
    int32_t waiting4 = 0;  // positions entered last not yet in the 4-byte chains (0..2)
    int32_t waiting6 = 0;  // positions entered last not yet in the 6-byte chains (0..4)
    uint16_t key = 0;
    bool firstCall = true;
    bool endOfInput = false;
};
