/*
 * Finds a price-optimal parse for the item coder, block by block of at most optSize positions. For
 * each position (node) of a block, offer keeps up to `arrivals` cheapest ways of reaching it, no
 * two leaving the same repeated distances and literal state, and expand offers every step on from
 * each of them: literal, shortRep, reps, matches and the three combined literal-then-rep0 steps.
 * block walks the nodes in order until the furthest node reached or a nice-length match, traces
 * the cheapest path back and codes it through ItemCoder, whose state becomes the next block's
 * start. Price tables are recomputed from the coder's adapting probabilities after set counts of
 * coded matches and reps.
 */
#include "engines/fxe3_parser.h"

#include <algorithm>
#include <memory>

#include "engines/fxe3_bytes.h"
#include "engines/fxe3_match_stream.h"
#include "engines/fxe3_prices.h"

namespace fxe3 {

namespace {

// Bounds the nodes of one block; node indices and lengths fit the 16-bit fields of Arrival.
constexpr uint32_t optSize = 4096;
constexpr uint32_t maxArrivals = 4;

enum StepKind : uint8_t {
    stepLiteral,
    stepShortRep,
    stepRep,           // rep(repIndex, len)
    stepMatch,         // match(dist, len)
    stepLitRep0,       // literal, rep0(len2)
    stepRepLitRep0,    // rep(repIndex, len), literal, rep0(len2)
    stepMatchLitRep0,  // match(dist, len), literal, rep0(len2)
};

// One way to reach a position: its price from the block's start, the step
// that ends here and where it starts, and the coder state it leaves.
struct Arrival {
    // Sum of the step prices from node 0.
    uint32_t price;
    // Repeated distances after this arrival's step, stored less one like every distance here.
    uint32_t reps[repCount];
    uint32_t dist;
    uint16_t from;  // node the step starts at
    uint16_t len;
    // Length of the trailing rep0 for the combined kinds; unused otherwise.
    uint16_t len2;
    uint8_t fromSlot;  // arrival there
    uint8_t kind;
    uint8_t repIndex;
    // Coder state after the step; applyStep and offer fill it.
    uint8_t state;
};

// A position of the block: its arrivals, cheapest first, no two with the
// same repeated distances.
struct Node {
    // How many entries of `a` are valid, kept sorted by price.
    uint32_t count;
    Arrival a[maxArrivals];
};

// A step as offered to a node; dist is meaningful only for the match kinds and len2 only for the
// combined ones.
struct Step {
    uint8_t kind;
    uint8_t repIndex;
    uint16_t len;
    uint16_t len2;
    uint32_t dist;
};

// Moves the used distance to the front: reps {a, b, c, d} with index 2 become {c, a, b, d}.
void useRep(uint32_t* reps, uint32_t repIndex) {
    const uint32_t d = reps[repIndex];
    for (uint32_t r = repIndex; r > 0; --r) reps[r] = reps[r - 1];
    reps[0] = d;
}

// A new distance goes to the front and the oldest one is lost.
void pushDistance(uint32_t* reps, uint32_t dist) {
    reps[3] = reps[2];
    reps[2] = reps[1];
    reps[1] = reps[0];
    reps[0] = dist;
}

// The state and repeated distances after `step` from `src`.
inline uint32_t applyStep(const Arrival& src, const Step& step, uint32_t* reps) {
    // Combined steps apply the state changes in the order their items are coded; stepLitRep0
    // leaves the reps as they are because it repeats reps[0].
    std::copy(src.reps, src.reps + repCount, reps);
    uint32_t state = src.state;
    switch (step.kind) {
    case stepLiteral:
        return stateAfterLiteral(state);
    case stepShortRep:
        return stateAfterShortRep(state);
    case stepRep:
        useRep(reps, step.repIndex);
        return stateAfterRep(state);
    case stepMatch:
        pushDistance(reps, step.dist);
        return stateAfterMatch(state);
    case stepLitRep0:
        return stateAfterRep(stateAfterLiteral(state));
    case stepRepLitRep0:
        useRep(reps, step.repIndex);
        return stateAfterRep(stateAfterLiteral(stateAfterRep(state)));
    default:  // stepMatchLitRep0
        pushDistance(reps, step.dist);
        return stateAfterRep(stateAfterLiteral(stateAfterMatch(state)));
    }
}

// Arrivals compete when they leave the same repeated distances and both
// or neither just coded a literal (which decides how the next literal is
// coded).
inline bool sameKind(const uint32_t* reps, uint32_t state, const Arrival& a) {
    // literalCost prices a plain literal below literalStates and a matched literal otherwise, so
    // two arrivals on either side of that line price the next literal differently and are both
    // kept.
    return reps[0] == a.reps[0] && reps[1] == a.reps[1] && reps[2] == a.reps[2] && reps[3] == a.reps[3] &&
           (state < literalStates) == (a.state < literalStates);
}

class Parser {
public:
    // niceLen is clamped to 8..maxMatch, arrivals to 1..maxArrivals and matchArrivals to
    // 1..arrivals; cs is bound after coder, in declaration order, and the constructor computes
    // every price table before the first block.
    Parser(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
           std::vector<uint8_t>& out)
        : data(data),
          length(length),
          niceLen(std::min(std::max(options.niceLen, 8u), maxMatch)),
          arrivals(std::clamp(options.arrivals, 1u, maxArrivals)),
          matchArrivals(std::clamp(options.matchArrivals, 1u, arrivals)),
          finder(data, length, niceLen, options.depth, options.threadedFinder),
          coder(settings, data, out),
          cs(coder.coder()),
          posStates(1u << settings.pb),
          nodes(new Node[optSize + 1]) {
        refreshPrices(true);
    }

    // Each block is parsed with prices refreshed as due; progress is reported once 64 KB past the
    // previous report, and finish runs after the last block.
    void run(const std::function<void(uint32_t)>& progress) {
        uint32_t pos = 0;
        uint32_t nextReport = 0x10000;
        while (pos < length) {
            refreshPrices(false);
            pos += block(pos);
            if (progress && pos >= nextReport) {
                progress(pos);
                nextReport = pos + 0x10000;
            }
        }
        coder.finish();
    }

private:
    void refreshPrices(bool all) {
        // Distance prices are redone after 16 matches, align prices after 4 matches with a
        // distance of fullDistances or more, and each length table after 16 of its items; the
        // counters are bumped by codeMatch and codeRep.
        if (all || matchesSinceDist >= 16) {
            tables.updateDistances(cs.probs);
            matchesSinceDist = 0;
        }
        if (all || alignSince >= 4) {
            tables.updateAlign(cs.probs);
            alignSince = 0;
        }
        if (all || matchLensSince >= 16) {
            tables.updateLengths(cs.probs.matchLen, posStates, false);
            matchLensSince = 0;
        }
        if (all || repLensSince >= 16) {
            tables.updateLengths(cs.probs.repLen, posStates, true);
            repLensSince = 0;
        }
    }

    uint32_t literalCost(uint32_t pos, uint32_t state, uint32_t rep0) const {
        // The previous byte is the context, taken as 0 at the data's start; outside the literal
        // states the byte at the rep0 distance prices a matched literal.
        const uint16_t* probs = cs.literalProbs(pos, pos == 0 ? 0 : data[pos - 1]);
        if (state < literalStates) return literalPrice(probs, data[pos]);
        return matchedLiteralPrice(probs, data[pos], data[pos - rep0 - 1]);
    }

    uint32_t pureRepPrice(uint32_t repIndex, uint32_t state, uint32_t posState) const {
        const Probs& p = cs.probs;
        // rep0 is isRep0 = 0 then isRep0Long = 1 (0 there would be a shortRep); rep1 is isRep0 =
        // 1, isRep1 = 0; rep2 and rep3 add isRep1 = 1 and an isRep2 bit of repIndex - 2. The
        // isMatch and isRep bits are left to the caller.
        if (repIndex == 0) return bitPrices.bit0(p.isRep0[state]) + bitPrices.bit1(p.isRep0Long[state][posState]);
        uint32_t price = bitPrices.bit1(p.isRep0[state]);
        if (repIndex == 1) return price + bitPrices.bit0(p.isRep1[state]);
        return price + bitPrices.bit1(p.isRep1[state]) + bitPrices.bit(p.isRep2[state], repIndex - 2);
    }

    uint32_t shortRepPrice(uint32_t state, uint32_t posState) const {
        return bitPrices.bit0(cs.probs.isRep0[state]) + bitPrices.bit0(cs.probs.isRep0Long[state][posState]);
    }

    // Price of rep0 of `len` at `pos` in `state`, from the isMatch bit on.
    uint32_t rep0Price(uint32_t pos, uint32_t state, uint32_t len) const {
        // Unlike pureRepPrice this includes the isMatch and isRep bits and the rep length, so it
        // can be added to a finished price.
        const uint32_t posState = pos & cs.pbMask;
        return bitPrices.bit1(cs.probs.isMatch[state][posState]) + bitPrices.bit1(cs.probs.isRep[state]) +
               pureRepPrice(0, state, posState) + tables.repLen(len, posState);
    }

    // Price of the matched literal at `pos` (after a match or rep whose
    // distance is `dist`) in `state`, the isMatch bit included.
    uint32_t literalAfterMatch(uint32_t pos, uint32_t state, uint32_t dist) const {
        // Always used after a step of at least one byte, so pos - 1 is valid.
        const uint16_t* probs = cs.literalProbs(pos, data[pos - 1]);
        return bitPrices.bit0(cs.probs.isMatch[state][pos & cs.pbMask]) +
               matchedLiteralPrice(probs, data[pos], data[pos - dist - 1]);
    }

    void extendTo(uint32_t end) {
        while (lenEnd < end) {
            // A new node is empty and its bar infinite, so its first offer is always kept.
            nodes[++lenEnd].count = 0;
            bar[lenEnd] = infinityPrice;
        }
    }

    // Offers a way to reach node `at` that leaves `reps` and `state`;
    // returns whether it was kept.
    bool offer(uint32_t at, uint32_t price, uint32_t from, uint32_t slot, const Step& step, const uint32_t* reps,
               uint32_t state) {
        // Same-kind arrivals compete in one slot, a node with room takes a new kind, and a full
        // node gives up its dearest arrival; the insertion then shifts dearer arrivals up one. For
        // example with 4 arrivals priced {10, 20, 30, 40} and bar 40, an offer of 25 of a new kind
        // replaces 40 and gives {10, 20, 25, 30} with bar 30.
        if (price >= bar[at]) return false;
        Node& n = nodes[at];
        uint32_t end = 0;
        while (end < n.count && !sameKind(reps, state, n.a[end])) ++end;
        if (end < n.count) {
            if (price >= n.a[end].price) return false;
        } else if (n.count < arrivals) {
            end = n.count++;
        } else {
            end = arrivals - 1;
        }
        uint32_t p = end;
        for (; p > 0 && n.a[p - 1].price > price; --p) n.a[p] = n.a[p - 1];
        Arrival& a = n.a[p];
        a.price = price;
        std::copy(reps, reps + repCount, a.reps);
        a.dist = step.dist;
        a.from = static_cast<uint16_t>(from);
        a.len = step.len;
        a.len2 = step.len2;
        a.fromSlot = static_cast<uint8_t>(slot);
        a.kind = step.kind;
        a.repIndex = step.repIndex;
        a.state = static_cast<uint8_t>(state);
        // The bar moves only once the node is full, to the price the next offer must beat.
        if (n.count == arrivals) bar[at] = n.a[arrivals - 1].price;
        return true;
    }

    bool offer(uint32_t at, uint32_t price, uint32_t from, uint32_t slot, const Step& step) {
        // The bar is checked before applyStep, so hopeless offers skip computing the reps and
        // state.
        if (price >= bar[at]) return false;
        uint32_t reps[repCount];
        const uint32_t state = applyStep(nodes[from].a[slot], step, reps);
        return offer(at, price, from, slot, step, reps, state);
    }

    void codeMatch(uint32_t pos, uint32_t dist, uint32_t len) {
        coder.match(pos, dist, len);
        ++matchLensSince;
        ++matchesSinceDist;
        if (dist >= fullDistances) ++alignSince;
    }

    void codeRep(uint32_t pos, uint32_t repIndex, uint32_t len) {
        coder.rep(pos, repIndex, len);
        ++repLensSince;
    }

    // Codes the steps of the cheapest path to node `end`, from `pos`.
    void codePath(uint32_t pos, uint32_t end) {
        // The path runs from the cheapest arrival at `end` back through from and fromSlot to node
        // 0, then is coded forward; node indices are offsets from pos.
        uint32_t count = 0;
        uint32_t at = end;
        uint32_t slot = 0;
        while (at != 0) {
            const Arrival& a = nodes[at].a[slot];
            pathNodes[count] = at;
            pathSlots[count] = slot;
            ++count;
            at = a.from;
            slot = a.fromSlot;
        }
        while (count > 0) {
            --count;
            const Arrival& a = nodes[pathNodes[count]].a[pathSlots[count]];
            uint32_t p = pos + a.from;
            switch (a.kind) {
            case stepLiteral:
                coder.literal(p);
                break;
            case stepShortRep:
                coder.shortRep(p);
                break;
            case stepRep:
                codeRep(p, a.repIndex, a.len);
                break;
            case stepMatch:
                codeMatch(p, a.dist, a.len);
                break;
            case stepLitRep0:
                coder.literal(p);
                codeRep(p + 1, 0, a.len2);
                break;
            case stepRepLitRep0:
                codeRep(p, a.repIndex, a.len);
                p += a.len;
                coder.literal(p);
                codeRep(p + 1, 0, a.len2);
                break;
            case stepMatchLitRep0:
                codeMatch(p, a.dist, a.len);
                p += a.len;
                coder.literal(p);
                codeRep(p + 1, 0, a.len2);
                break;
            }
        }
    }

    uint32_t readMatches(uint32_t pos, Match* out) {
        // When the last block stopped at a nice-length match, its matches were kept; the next
        // block starts at that position and uses them once instead of calling find again.
        if (cachedPos == pos) {
            cachedPos = UINT32_MAX;
            std::copy(cached, cached + cachedCount, out);
            return cachedCount;
        }
        return finder.find(out);
    }

    // Offers every way on from node `cur` (at input position pos + cur),
    // whose matches are matches[0..numMatches).
    void expand(uint32_t pos, uint32_t cur, uint32_t numMatches);

    // Decides and codes the items from `pos` on; returns the bytes covered.
    uint32_t block(uint32_t pos);

    const uint8_t* data;
    uint32_t length;
    uint32_t niceLen;
    uint32_t arrivals;
    uint32_t matchArrivals;
    MatchStream finder;
    ItemCoder coder;
    const CoderState& cs;
    uint32_t posStates;
    PriceTables tables;
    std::unique_ptr<Node[]> nodes;
    // Per node: the price an offer must beat, that of its dearest arrival
    // once it holds all it may, else infinity.
    uint32_t bar[optSize + 1];
    uint32_t lenEnd = 0;
    uint32_t pathNodes[optSize + 1];
    uint32_t pathSlots[optSize + 1];
    Match matches[maxMatchesPerPosition];
    uint32_t litRep0Lens[maxMatchesPerPosition];
    Match cached[maxMatchesPerPosition];
    uint32_t cachedCount = 0;
    uint32_t cachedPos = UINT32_MAX;
    uint32_t matchesSinceDist = 0;
    uint32_t alignSince = 0;
    uint32_t matchLensSince = 0;
    uint32_t repLensSince = 0;
};

void Parser::expand(uint32_t pos, uint32_t cur, uint32_t numMatches) {
    const Probs& pr = cs.probs;
    const uint32_t position = pos + cur;
    const uint8_t* here = data + position;
    const uint32_t ps = position & cs.pbMask;
    // Steps must stay within the data and end at node optSize - 1 at the latest; at cur 4000 no
    // step may go past 95 bytes.
    const uint32_t availFull = std::min(length - position, optSize - 1 - cur);
    const uint32_t availNice = std::min(availFull, niceLen);
    extendTo(cur + 1);

    // Matches longer than what the block can take are cut.
    if (numMatches > 0 && matches[numMatches - 1].len > availNice) {
        uint32_t m = 0;
        while (availNice > matches[m].len) ++m;
        matches[m].len = availNice;
        numMatches = m + 1;
    }
    // The trailing rep0 length of a match depends only on position and distance, so it is computed
    // once per expand and shared by all slots.
    for (uint32_t m = 0; m < numMatches; ++m) litRep0Lens[m] = UINT32_MAX;

    const Node& node = nodes[cur];
    for (uint32_t slot = 0; slot < node.count; ++slot) {
        const Arrival& a = node.a[slot];
        const uint32_t state = a.state;
        const uint32_t* reps = a.reps;
        // Without a valid rep0 the match byte is set to the complement of the current byte so it
        // can never equal it.
        const bool r0Valid = reps[0] < position;
        const uint32_t curByte = here[0];
        const uint32_t matchByte = r0Valid ? here[-static_cast<int64_t>(reps[0]) - 1] : ~curByte;

        const uint32_t literalTotal =
            a.price + bitPrices.bit0(pr.isMatch[state][ps]) + literalCost(position, state, reps[0]);
        const bool literalKept =
            offer(cur + 1, literalTotal, cur, slot, Step{stepLiteral, 0, 1, 0, 0}, reps, stateAfterLiteral(state));
        const uint32_t matchPrice = a.price + bitPrices.bit1(pr.isMatch[state][ps]);
        const uint32_t repMatchPrice = matchPrice + bitPrices.bit1(pr.isRep[state]);
        if (matchByte == curByte) {
            offer(cur + 1, repMatchPrice + shortRepPrice(state, ps), cur, slot, Step{stepShortRep, 0, 1, 0, 0});
        }
        // With fewer than 2 bytes left no rep, match or combined step fits.
        if (availFull < 2) continue;

        // Literal, then rep0.
        if (!literalKept && matchByte != curByte && r0Valid) {
            const uint8_t* from = here - reps[0] - 1;
            const uint32_t len2 = commonLength(here, from, 1, std::min(niceLen + 1, availFull)) - 1;
            if (len2 >= 2) {
                const uint32_t price = literalTotal + rep0Price(position + 1, stateAfterLiteral(state), len2);
                extendTo(cur + 1 + len2);
                offer(cur + 1 + len2, price, cur, slot, Step{stepLitRep0, 0, 1, static_cast<uint16_t>(len2), 0});
            }
        }

        uint32_t startLen = 2;
        for (uint32_t r = 0; r < repCount; ++r) {
            if (reps[r] >= position) continue;
            const uint8_t* from = here - reps[r] - 1;
            // Both first bytes must match before the rep's length is measured, since reps start at
            // 2 bytes.
            if (from[0] != here[0] || from[1] != here[1]) continue;
            const uint32_t len = commonLength(here, from, 2, availNice);
            extendTo(cur + len);
            const uint32_t price = repMatchPrice + pureRepPrice(r, state, ps);
            uint32_t repsAfter[repCount];
            std::copy(reps, reps + repCount, repsAfter);
            useRep(repsAfter, r);
            const uint32_t stateAfter = stateAfterRep(state);
            // Every shorter length is offered too, since stopping earlier can lead to a cheaper
            // node.
            for (uint32_t l = len; l >= 2; --l) {
                offer(cur + l, price + tables.repLen(l, ps), cur, slot,
                      Step{stepRep, static_cast<uint8_t>(r), static_cast<uint16_t>(l), 0, 0}, repsAfter, stateAfter);
            }
            // Matches no longer than rep0 here are not offered; they start one byte past rep0's
            // length.
            if (r == 0) startLen = len + 1;

            // Rep, literal, rep0.
            const uint32_t len2 = commonLength(here, from, len + 1, std::min(len + 1 + niceLen, availFull)) - (len + 1);
            if (len2 >= 2) {
                const uint32_t state2 = stateAfterRep(state);
                const uint32_t total = price + tables.repLen(len, ps) +
                                       literalAfterMatch(position + len, state2, reps[r]) +
                                       rep0Price(position + len + 1, stateAfterLiteral(state2), len2);
                extendTo(cur + len + 1 + len2);
                offer(cur + len + 1 + len2, total, cur, slot,
                      Step{stepRepLitRep0, static_cast<uint8_t>(r), static_cast<uint16_t>(len),
                           static_cast<uint16_t>(len2), 0});
            }
        }

        // Only the first matchArrivals slots try new matches, and none does when even the longest
        // match is shorter than startLen.
        if (slot >= matchArrivals || numMatches == 0 || matches[numMatches - 1].len < startLen) continue;
        const uint32_t normalMatchPrice = matchPrice + bitPrices.bit0(pr.isRep[state]);
        extendTo(cur + matches[numMatches - 1].len);
        uint32_t m = 0;
        while (startLen > matches[m].len) ++m;
        // Lengths 2 to 4 each have their own distance price, while every length from 5 up shares
        // one, computed once per match.
        uint32_t longDistPrice = tables.distance(matches[m].dist, 5);
        const uint32_t stateAfter = stateAfterMatch(state);
        uint32_t repsAfter[repCount] = {matches[m].dist, reps[0], reps[1], reps[2]};
        // Each length uses the shortest match that reaches it, which has the smallest distance of
        // those that do; m moves to the next match once l reaches a match's full length.
        for (uint32_t l = startLen;; ++l) {
            const uint32_t dist = matches[m].dist;
            const uint32_t price = normalMatchPrice + tables.matchLen(l, ps) +
                                   (l < 5 ? tables.distance(dist, l) : longDistPrice);
            offer(cur + l, price, cur, slot, Step{stepMatch, 0, static_cast<uint16_t>(l), 0, dist}, repsAfter,
                  stateAfter);
            // The combined step is tried only at each match's full length.
            if (l != matches[m].len) continue;

            // Match, literal, rep0.
            if (litRep0Lens[m] == UINT32_MAX) {
                const uint8_t* from = here - dist - 1;
                litRep0Lens[m] = commonLength(here, from, l + 1, std::min(l + 1 + niceLen, availFull)) - (l + 1);
            }
            const uint32_t len2 = litRep0Lens[m];
            if (len2 >= 2) {
                const uint32_t state2 = stateAfterMatch(state);
                const uint32_t total = price + literalAfterMatch(position + l, state2, dist) +
                                       rep0Price(position + l + 1, stateAfterLiteral(state2), len2);
                extendTo(cur + l + 1 + len2);
                offer(cur + l + 1 + len2, total, cur, slot,
                      Step{stepMatchLitRep0, 0, static_cast<uint16_t>(l), static_cast<uint16_t>(len2), dist});
            }
            if (++m == numMatches) break;
            // The next match's distance replaces reps[0] in the state it would leave.
            longDistPrice = tables.distance(matches[m].dist, 5);
            repsAfter[0] = matches[m].dist;
        }
    }
}

uint32_t Parser::block(uint32_t pos) {
    const uint32_t numMatches = readMatches(pos, matches);
    const uint32_t mainLen = numMatches > 0 ? matches[numMatches - 1].len : 0;
    // The last byte can only be a literal.
    const uint32_t avail = std::min(length - pos, maxMatch);
    if (avail < 2) {
        coder.literal(pos);
        return 1;
    }

    // A long enough rep or match is taken at once.
    const uint8_t* here = data + pos;
    uint32_t repLen = 0;
    uint32_t repBest = 0;
    for (uint32_t r = 0; r < repCount; ++r) {
        if (cs.reps[r] >= pos) continue;
        const uint32_t len = commonLength(here, here - cs.reps[r] - 1, 0, avail);
        if (len > repLen) {
            repLen = len;
            repBest = r;
        }
    }
    // A rep of at least niceLen is coded at once, ahead of a nice match; skip is given the covered
    // bytes beyond the one whose matches were already read.
    if (repLen >= niceLen) {
        codeRep(pos, repBest, repLen);
        finder.skip(repLen - 1);
        return repLen;
    }
    if (mainLen >= niceLen) {
        codeMatch(pos, matches[numMatches - 1].dist, mainLen);
        finder.skip(mainLen - 1);
        return mainLen;
    }
    // Nothing but a literal is possible.
    const bool shortRepPossible = cs.reps[0] < pos && here[0] == here[-static_cast<int64_t>(cs.reps[0]) - 1];
    // With no rep or match of 2 bytes and no shortRep, a literal is coded without building nodes.
    if (mainLen < 2 && repLen < 2 && !shortRepPossible) {
        coder.literal(pos);
        return 1;
    }

    // Node 0 holds the coder's current reps and state at price 0; expand(0) always reaches node 1,
    // so the walk below covers at least one byte.
    Node& start = nodes[0];
    start.count = 1;
    bar[0] = 0;
    Arrival& a = start.a[0];
    a.price = 0;
    std::copy(cs.reps, cs.reps + repCount, a.reps);
    a.state = static_cast<uint8_t>(cs.state);
    lenEnd = 0;
    expand(pos, 0, numMatches);

    uint32_t cur = 0;
    // Nodes are visited in order, each given the finder's matches for its position, until the
    // furthest node any offer reached; a nice-length match ends the block early at its node so the
    // next block decides it with fresh prices.
    for (;;) {
        ++cur;
        if (cur == lenEnd) break;
        const uint32_t count = finder.find(matches);
        if (count > 0 && matches[count - 1].len >= niceLen) {
            std::copy(matches, matches + count, cached);
            cachedCount = count;
            cachedPos = pos + cur;
            break;
        }
        expand(pos, cur, count);
    }
    // The block covers cur bytes, coded along the cheapest path to node cur.
    codePath(pos, cur);
    return cur;
}

}  // namespace

void optimalEncode(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
                   std::vector<uint8_t>& out, const std::function<void(uint32_t)>& progress) {
    // An empty input codes nothing, not even the coder's finish.
    if (length == 0) return;
    // The parser's member arrays have optSize + 1 entries each, so it is kept on the heap.
    auto parser = std::make_unique<Parser>(data, length, settings, options, out);
    parser->run(progress);
}

}  // namespace fxe3
