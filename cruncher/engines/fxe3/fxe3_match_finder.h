// The match finder of the FXE3 engine: binary trees keyed by 4-byte hashes
// over the whole input (the window is the input), with 2-byte and 3-byte
// head tables for the nearest short matches. Every position is entered once,
// in order, either with a search (find) or without (skip).
#pragma once

#include <cstdint>
#include <memory>

#include "engines/fxe3/fxe3_tables.h"

namespace fxe3 {

struct Match {
    uint32_t len;
    uint32_t dist;  // the coded distance: dist + 1 bytes back
};

// Room a Match buffer needs for one position's matches.
constexpr uint32_t maxMatchesPerPosition = 276;

class MatchFinder {
public:
    // `niceLen`: a match this long ends the search; `depth`: tree nodes
    // visited at most per position.
    MatchFinder(const uint8_t* data, uint32_t length, uint32_t niceLen, uint32_t depth);

    MatchFinder(const MatchFinder&) = delete;
    MatchFinder& operator=(const MatchFinder&) = delete;

    // The matches at position(), by strictly rising length, each with the
    // nearest distance found for it (at most niceLen - 1 of them, lengths
    // at most min(niceLen, bytes left)); then moves to the next position.
    // Returns the count written to `out`.
    uint32_t find(Match* out);
    // Enters `count` positions without reporting matches.
    void skip(uint32_t count);

    uint32_t position() const { return pos; }

private:
    static constexpr uint32_t none = 0xFFFFFFFF;
    static constexpr uint32_t hash2Size = 1u << 16;
    static constexpr int32_t hash3Bits = 16;

    uint32_t hash3(const uint8_t* p) const;
    uint32_t hash4(const uint8_t* p) const;
    void prefetchNext(uint32_t candidate) const;
    // Walks the tree of `candidate` for `pos`, re-linking it with pos as the
    // new root; reports longer matches than `maxLen` when `out` is set.
    uint32_t walkTree(uint32_t candidate, uint32_t lenLimit, uint32_t maxLen, Match* out);

    const uint8_t* data;
    uint32_t length;
    uint32_t niceLen;
    uint32_t depth;
    int32_t hash4Bits;
    uint32_t pos = 0;
    Table head2;
    Table head3;
    Table head4;
    Table son;  // two links per position: smaller, greater
};

}  // namespace fxe3
