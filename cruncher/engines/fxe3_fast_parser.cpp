/*
 * Produces a quick greedy parse with one step of lazy evaluation, used to rank filters and
 * settings. Each position first tries the four repeated distances, then the longest match found
 * along a hash chain of 3-byte hashes, walked at most `depth` steps. A rep is preferred unless a
 * match beats it by more than 2 bytes, a match yields to a clearly longer one a byte later, and
 * otherwise a shortRep or literal is emitted. Distances here and in `reps` are stored less one, so
 * 0 means the previous byte.
 */
#include "engines/fxe3_fast_parser.h"

#include <algorithm>
#include <memory>

namespace fxe3 {

namespace {

constexpr int32_t hashBits = 18;
constexpr uint32_t noPosition = 0xFFFFFFFF;

// Reads three bytes, so callers make sure p + 3 stays within the data; the multiplicative hash
// keeps the top hashBits bits, an index below 2^18.
uint32_t hash3(const uint8_t* p) {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - hashBits);
}

class ChainFinder {
public:
    // `prev` links each inserted position to the previous one with the same hash; `head` starts at
    // noPosition everywhere, which ends every chain.
    ChainFinder(const uint8_t* data, uint32_t length, uint32_t depth)
        : data(data), length(length), depth(depth), head(new uint32_t[1u << hashBits]), prev(new uint32_t[length]) {
        std::fill(head.get(), head.get() + (1u << hashBits), noPosition);
    }

    // Inserts every position below `pos` not yet inserted.
    void insertUpTo(uint32_t pos) {
        // Positions in the last two bytes have no three bytes to hash and are never inserted;
        // `inserted` still jumps to pos so later calls do not retry them.
        for (; inserted < pos && inserted + 3 <= length; ++inserted) {
            const uint32_t h = hash3(data + inserted);
            prev[inserted] = head[h];
            head[h] = inserted;
        }
        inserted = std::max(inserted, pos);
    }

    // Longest match of 3 or more at `pos` (positions below pos inserted).
    uint32_t longest(uint32_t pos, uint32_t& bestDist) const {
        uint32_t bestLen = 0;
        if (pos + 3 > length) return 0;
        const uint32_t limit = std::min(maxMatch, length - pos);
        uint32_t candidate = head[hash3(data + pos)];
        for (uint32_t step = 0; step < depth && candidate != noPosition; ++step) {
            // A candidate can only beat the best so far if it also matches at offset bestLen, so
            // other candidates are skipped without a full compare; with no best yet every
            // candidate is compared.
            if (data[candidate + bestLen] == data[pos + bestLen] || bestLen == 0) {
                uint32_t len = 0;
                while (len < limit && data[candidate + len] == data[pos + len]) ++len;
                if (len > bestLen) {
                    bestLen = len;
                    // A candidate at pos - 1 gives distance 0; a match reaching the limit cannot
                    // be beaten, so the walk stops.
                    bestDist = pos - candidate - 1;
                    if (len == limit) break;
                }
            }
            candidate = prev[candidate];
        }
        return bestLen >= 3 ? bestLen : 0;
    }

private:
    const uint8_t* data;
    uint32_t length;
    uint32_t depth;
    std::unique_ptr<uint32_t[]> head;
    std::unique_ptr<uint32_t[]> prev;
    uint32_t inserted = 0;
};

// A match worth less than a few literals is not taken.
bool worthIt(uint32_t len, uint32_t dist) {
    // Short far matches cost more than the literals they replace: a 3-byte match at a stored
    // distance of 0x4000 or more, or a 4-byte one at 0x100000 or more, is refused.
    if (len < 3) return false;
    if (len == 3 && dist >= 0x4000) return false;
    if (len == 4 && dist >= 0x100000) return false;
    return true;
}

}  // namespace

std::vector<Item> fastParse(const uint8_t* data, uint32_t length, uint32_t depth) {
    std::vector<Item> items;
    if (length == 0) return items;
    items.reserve(length / 3 + 16);
    ChainFinder finder(data, length, depth);
    // All four reps start at stored distance 0, the byte just before.
    uint32_t reps[repCount] = {0, 0, 0, 0};
    bool afterMatch = false;

    uint32_t pos = 0;
    while (pos < length) {
        const uint32_t limit = std::min(maxMatch, length - pos);
        uint32_t repLen = 0, repIndex = 0;
        for (uint32_t r = 0; r < repCount; ++r) {
            // A rep that would reach before the data's start is skipped; this also excludes every
            // rep at position 0.
            if (reps[r] + 1 > pos) continue;
            const uint8_t* from = data + pos - reps[r] - 1;
            uint32_t len = 0;
            while (len < limit && from[len] == data[pos + len]) ++len;
            if (len > repLen) {
                repLen = len;
                repIndex = r;
            }
        }
        finder.insertUpTo(pos);
        uint32_t dist = 0;
        uint32_t len = finder.longest(pos, dist);
        if (!worthIt(len, dist)) len = 0;

        // For example a rep of 5 against a match of 7 takes the rep, since 5 + 2 >= 7; the used
        // rep moves to the front of the list.
        if (repLen >= 2 && repLen + 2 >= len) {
            items.push_back(Item{Item::rep, static_cast<uint8_t>(repIndex), static_cast<uint16_t>(repLen), 0});
            const uint32_t d = reps[repIndex];
            for (uint32_t r = repIndex; r > 0; --r) reps[r] = reps[r - 1];
            reps[0] = d;
            pos += repLen;
            afterMatch = true;
            continue;
        }
        // A match ending at the limit cannot be improved by waiting; otherwise a match at pos + 1
        // longer by at least 2 bytes (4 against 6, say) drops this one so a single byte is coded
        // here instead.
        if (len > 0 && len < limit) {
            // One step of lazy evaluation.
            finder.insertUpTo(pos + 1);
            uint32_t nextDist = 0;
            const uint32_t nextLen = finder.longest(pos + 1, nextDist);
            if (worthIt(nextLen, nextDist) && nextLen > len + 1) len = 0;
        }
        if (len > 0) {
            items.push_back(Item{Item::match, 0, static_cast<uint16_t>(len), dist});
            // The oldest distance is dropped and the match's distance becomes reps[0].
            reps[3] = reps[2];
            reps[2] = reps[1];
            reps[1] = reps[0];
            reps[0] = dist;
            pos += len;
            afterMatch = true;
            continue;
        }
        // A shortRep is used only after a match, rep or shortRep: afterMatch is cleared by a
        // literal and stays set through shortReps.
        if (afterMatch && reps[0] + 1 <= pos && data[pos] == data[pos - reps[0] - 1]) {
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
