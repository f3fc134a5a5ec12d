/*
 * Finds, for each input position in turn, its matches with earlier positions. Two head tables give
 * the newest earlier position that shares the first 2 bytes exactly, or that shares a 3-byte hash.
 * A 4-byte hash leads to the root of a binary search tree of earlier positions, ordered by the
 * bytes that follow them. find reads and replaces the three heads, reports the short-table
 * candidates and then walks the tree, re-rooting it at the current position; skip does the same
 * insertion without reporting. Both advance pos by one per position, and a position's two son
 * links are written only when it is entered, so positions must be entered in order.
 */
#include "engines/fxe3/fxe3_match_finder.h"

#include <algorithm>

#include "engines/fxe3/fxe3_bytes.h"

namespace fxe3 {

namespace {

// Picks the smallest bit count from 16 up to a cap of 22 whose table has at least `length`
// entries; e.g. length 100000 stops at 17, since 1 << 16 = 65536 is too few and 1 << 17 = 131072
// is enough.
int32_t hash4BitsFor(uint32_t length) {
    int32_t bits = 16;
    while (bits < 22 && (1u << bits) < length) ++bits;
    return bits;
}

// Assembles the four bytes little-endian whatever the host's byte order, so hashes do not depend
// on the machine.
uint32_t read32(const uint8_t* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

MatchFinder::MatchFinder(const uint8_t* data, uint32_t length, uint32_t niceLen, uint32_t depth)
    : data(data),
      length(length),
      niceLen(niceLen),
      depth(depth),
      hash4Bits(hash4BitsFor(length)),
      head2(allocateTable(hash2Size)),
      head3(allocateTable(size_t{1} << hash3Bits)),
      head4(allocateTable(size_t{1} << hash4Bits)),
      son(allocateTable(2 * size_t{length} + 2)) {
    // The heads start at none, so a hash's first lookup finds no candidate. The son links are not
    // filled here: each pair is written when its position is entered.
    std::fill(head2.get(), head2.get() + hash2Size, none);
    std::fill(head3.get(), head3.get() + (size_t{1} << hash3Bits), none);
    std::fill(head4.get(), head4.get() + (size_t{1} << hash4Bits), none);
}

uint32_t MatchFinder::hash3(const uint8_t* p) const {
    const uint32_t v = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    // Keeps the top hash3Bits bits of the product, which depend on all three bytes.
    return (v * 0x9E3779B1u) >> (32 - hash3Bits);
}

uint32_t MatchFinder::hash4(const uint8_t* p) const { return (read32(p) * 0x9E3779B1u) >> (32 - hash4Bits); }

// The tables' entries are far apart: their loads are started early, for
// the first tree node now and for the next position's heads.
void MatchFinder::prefetchNext(uint32_t candidate) const {
    if (candidate != none) {
        __builtin_prefetch(&son[2 * size_t{candidate}]);
        __builtin_prefetch(data + candidate);
    }
    // Only when position pos + 1 still has at least 4 bytes to hash; the same test as in find and
    // skip.
    if (length - pos >= 5) {
        const uint8_t* next = data + pos + 1;
        __builtin_prefetch(&head4[hash4(next)]);
        __builtin_prefetch(&head3[hash3(next)]);
        __builtin_prefetch(&head2[next[0] | (uint32_t{next[1]} << 8)]);
    }
}

uint32_t MatchFinder::walkTree(uint32_t candidate, uint32_t lenLimit, uint32_t maxLen, Match* out) {
    const uint8_t* cur = data + pos;
    // smaller and greater point at the link slots still to be filled, one on each side of pos, as
    // the search descends.
    uint32_t* smaller = &son[2 * size_t{pos}];
    uint32_t* greater = &son[2 * size_t{pos} + 1];
    uint32_t lenSmaller = 0;
    uint32_t lenGreater = 0;
    uint32_t count = 0;
    // The loop ends at the end of a branch or after `depth` nodes; both open links are then closed
    // with none, which cuts off whatever lay below them.
    for (uint32_t steps = depth;; --steps) {
        if (candidate == none || steps == 0) {
            *smaller = none;
            *greater = none;
            return count;
        }
        const uint8_t* pb = data + candidate;
        // Every candidate still to come sorts between the last smaller and the last greater node,
        // so it shares at least the shorter of their two common lengths with pos; comparison
        // starts there.
        uint32_t len = std::min(lenSmaller, lenGreater);
        // When the byte at len differs, len is already the common length, and the candidate only
        // gives the direction.
        if (pb[len] == cur[len]) {
            len = commonLength(pb, cur, len + 1, lenLimit);
            // Only lengths beyond maxLen are reported, so lengths rise strictly. The distance is
            // pos - candidate - 1; e.g. candidate 90 at pos 100 gives 9, meaning 10 bytes back.
            if (out != nullptr && len > maxLen) {
                maxLen = len;
                out[count++] = Match{len, pos - candidate - 1};
            }
            // At lenLimit the two cannot be ordered any further: pos takes over the candidate's
            // subtrees and the candidate leaves the tree.
            if (len == lenLimit) {
                // The candidate is replaced by pos in the tree.
                *smaller = son[2 * size_t{candidate}];
                *greater = son[2 * size_t{candidate} + 1];
                return count;
            }
        }
        // The candidate sorts below pos, so it hangs on the smaller side. The search goes on in
        // its greater subtree, and the next smaller node found becomes its greater child.
        if (pb[len] < cur[len]) {
            *smaller = candidate;
            smaller = &son[2 * size_t{candidate} + 1];
            candidate = *smaller;
            lenSmaller = len;
        } else {
            *greater = candidate;
            greater = &son[2 * size_t{candidate}];
            candidate = *greater;
            lenGreater = len;
        }
    }
}

uint32_t MatchFinder::find(Match* out) {
    const uint32_t avail = length - pos;
    // With fewer than 4 bytes left nothing is hashed, but pos still advances so that the finder
    // stays in step with its caller.
    if (avail < 4) {
        // Too short to hash: the last bytes are coded as literals or the
        // ends of earlier matches.
        if (avail > 0) son[2 * size_t{pos}] = son[2 * size_t{pos} + 1] = none;
        ++pos;
        return 0;
    }
    // Caps both reported lengths and tree comparisons; e.g. niceLen 64 with 10 bytes left gives
    // 10.
    const uint32_t lenLimit = std::min(niceLen, avail);
    const uint8_t* cur = data + pos;
    const uint32_t h2 = cur[0] | (uint32_t{cur[1]} << 8);
    const uint32_t h3 = hash3(cur);
    const uint32_t h4 = hash4(cur);
    const uint32_t c2 = head2[h2];
    const uint32_t c3 = head3[h3];
    const uint32_t c4 = head4[h4];
    // The heads are replaced before the search so that the next position finds this one.
    head2[h2] = pos;
    head3[h3] = pos;
    head4[h4] = pos;
    prefetchNext(c4);

    uint32_t count = 0;
    uint32_t maxLen = 1;
    // head2 is indexed by the two bytes themselves, so its candidate always shares them and the
    // match is at least 2 long.
    if (c2 != none) {
        const uint32_t len = commonLength(data + c2, cur, 2, lenLimit);
        out[count++] = Match{len, pos - c2 - 1};
        maxLen = len;
    }
    // head3 is a hash, so the three bytes are checked. c3 == c2 is skipped because that distance
    // was already reported at its full length.
    if (c3 != none && c3 != c2 && data[c3] == cur[0] && data[c3 + 1] == cur[1] && data[c3 + 2] == cur[2]) {
        const uint32_t len = commonLength(data + c3, cur, 3, lenLimit);
        if (len > maxLen) {
            out[count++] = Match{len, pos - c3 - 1};
            maxLen = len;
        }
    }
    // Even with nothing left to report, the tree walk still inserts pos.
    if (maxLen >= lenLimit) {
        walkTree(c4, lenLimit, maxLen, nullptr);
    } else {
        count += walkTree(c4, lenLimit, maxLen, out + count);
    }
    ++pos;
    return count;
}

// Does the same table and tree updates as find without reading the short heads, so later finds see
// the same trees.
void MatchFinder::skip(uint32_t count) {
    for (; count > 0; --count) {
        const uint32_t avail = length - pos;
        if (avail < 4) {
            if (avail > 0) son[2 * size_t{pos}] = son[2 * size_t{pos} + 1] = none;
            ++pos;
            continue;
        }
        const uint8_t* cur = data + pos;
        head2[cur[0] | (uint32_t{cur[1]} << 8)] = pos;
        head3[hash3(cur)] = pos;
        const uint32_t h4 = hash4(cur);
        const uint32_t c4 = head4[h4];
        head4[h4] = pos;
        prefetchNext(c4);
        walkTree(c4, std::min(niceLen, avail), 0, nullptr);
        ++pos;
    }
}

}  // namespace fxe3
