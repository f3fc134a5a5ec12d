/*
 * Builds a quick list of items by a greedy parse. At each position it tries the four rep
 * distances, then the longest hash-chain match, and takes a rep unless the match is more than 2
 * bytes longer. It gives up a short match when the next position has one at least 2 bytes longer,
 * and otherwise emits a short rep or a literal. ChainFinder enters positions only up to the one
 * searched, so matches reach back only. Distances are kept as the gap minus one, for matches and
 * reps alike.
 */
#include "engines/fxe3/fxe3_fast_parser.h"

#include <algorithm>
#include <memory>

#include "engines/fxe3/fxe3_bytes.h"
#include "engines/fxe3/fxe3_tables.h"

namespace fxe3 {

namespace {

constexpr uint32_t noPosition = 0xFFFFFFFF;

// Returns the smallest value of 12 to 20 with 2^bits at least length: 100,000 bytes give 17.
int32_t hashBitsFor(uint32_t length) {
    int32_t bits = 12;
    while (bits < 20 && (1u << bits) < length) ++bits;
    return bits;
}

// Hash chains of 4-byte keys over the whole input.
class ChainFinder {
public:
    ChainFinder(const uint8_t* data, uint32_t length, uint32_t depth)
        : data(data),
          length(length),
          depth(depth),
          hashBits(hashBitsFor(length)),
          head(allocateTable(size_t{1} << hashBits)),
          prev(allocateTable(length)) {
        // The buckets start empty, and each prev entry is set when its position is inserted.
        std::fill(head.get(), head.get() + (size_t{1} << hashBits), noPosition);
    }

    // Enters every position below `pos` not entered yet.
    void insertUpTo(uint32_t pos) {
        // Only positions with 4 bytes left are hashed, so inputs under 4 bytes enter none.
        const uint32_t end = std::min(pos, length >= 4 ? length - 3 : 0);
        for (; inserted < end; ++inserted) {
            const uint32_t h = hash(data + inserted);
            prev[inserted] = head[h];
            // Chains run newest first.
            head[h] = inserted;
        }
    }

    // The longest match of 4 or more at `pos` among the entered positions,
    // 0 for none.
    uint32_t longest(uint32_t pos, uint32_t& bestDist) const {
        if (pos + 4 > length) return 0;
        const uint32_t limit = std::min(maxMatch, length - pos);
        const uint8_t* cur = data + pos;
        // Starting at 3 means only matches of 4 or longer count.
        uint32_t bestLen = 3;
        uint32_t candidate = head[hash(cur)];
        for (uint32_t step = 0; step < depth && candidate != noPosition && candidate < pos; ++step) {
            const uint8_t* c = data + candidate;
            // A candidate that differs at bestLen cannot beat bestLen, so the full compare is
            // skipped; hash collisions fail in commonLength.
            if (c[bestLen] == cur[bestLen]) {
                const uint32_t len = commonLength(c, cur, 0, limit);
                if (len > bestLen) {
                    bestLen = len;
                    // Candidate 100 at pos 110 gives dist 9.
                    bestDist = pos - candidate - 1;
                    if (len == limit) break;
                }
            }
            candidate = prev[candidate];
        }
        return bestLen >= 4 ? bestLen : 0;
    }

private:
    uint32_t hash(const uint8_t* p) const {
        const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        return (v * 0x9E3779B1u) >> (32 - hashBits);
    }

    const uint8_t* data;
    uint32_t length;
    uint32_t depth;
    int32_t hashBits;
    Table head;
    Table prev;
    uint32_t inserted = 0;
};

// A match worth less than a few literals is not taken.
bool worthIt(uint32_t len, uint32_t dist) { return len >= 5 || (len == 4 && dist < 0x10000); }

}  // namespace

std::vector<Item> fastParse(const uint8_t* data, uint32_t length, uint32_t depth) {
    std::vector<Item> items;
    if (length == 0) return items;
    items.reserve(length / 4 + 16);
    ChainFinder finder(data, length, depth);
    // All reps start as 0, meaning the byte before.
    uint32_t reps[repCount] = {0, 0, 0, 0};
    bool afterMatch = false;

    uint32_t pos = 0;
    while (pos < length) {
        const uint32_t limit = std::min(maxMatch, length - pos);
        uint32_t repLen = 0, repIndex = 0;
        for (uint32_t r = 0; r < repCount && limit >= 2; ++r) {
            // A rep that would reach before the start of the input is skipped.
            if (reps[r] >= pos) continue;
            const uint32_t len = commonLength(data + pos - reps[r] - 1, data + pos, 0, limit);
            if (len > repLen) {
                repLen = len;
                repIndex = r;
            }
        }
        finder.insertUpTo(pos);
        uint32_t dist = 0;
        uint32_t len = finder.longest(pos, dist);
        if (!worthIt(len, dist)) len = 0;

        // A rep of 3 beats a match of 5 but not a match of 6.
        if (repLen >= 2 && repLen + 2 >= len) {
            items.push_back(Item{Item::rep, static_cast<uint8_t>(repIndex), static_cast<uint16_t>(repLen), 0});
            const uint32_t d = reps[repIndex];
            for (uint32_t r = repIndex; r > 0; --r) reps[r] = reps[r - 1];
            reps[0] = d;
            pos += repLen;
            afterMatch = true;
            continue;
        }
        if (len > 0 && len < std::min(limit, 32u)) {
            // One step of lazy evaluation.
            finder.insertUpTo(pos + 1);
            uint32_t nextDist = 0;
            const uint32_t nextLen = finder.longest(pos + 1, nextDist);
            // Dropping the match codes a literal here, and the next round searches pos + 1 again.
            if (worthIt(nextLen, nextDist) && nextLen > len + 1) len = 0;
        }
        if (len > 0) {
            items.push_back(Item{Item::match, 0, static_cast<uint16_t>(len), dist});
            reps[3] = reps[2];
            reps[2] = reps[1];
            reps[1] = reps[0];
            reps[0] = dist;
            pos += len;
            afterMatch = true;
            continue;
        }
        // A short rep only follows a rep, a match or a short rep, and it keeps afterMatch set.
        if (afterMatch && reps[0] < pos && data[pos] == data[pos - reps[0] - 1]) {
            items.push_back(Item{Item::shortRep, 0, 1, 0});
        } else {
            items.push_back(Item{Item::literal, 0, 1, 0});
            afterMatch = false;
        }
        pos += 1;
    }
    return items;
}

}  // namespace fxe3
