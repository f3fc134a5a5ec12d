/*
 * Chooses a near-optimal parse by pricing paths over blocks of up to optSize nodes and codes the
 * cheapest path through ItemCoder. Node 0 of each block holds the coder's real state. expand
 * offers, from every arrival kept at a node, literals, short reps, rep matches, new matches and
 * three-item combinations to later nodes. Each node keeps up to `arrivals` arrivals of different
 * kinds with their prices. block visits nodes in order, asking the match stream for each node's
 * matches. It stops at the last offered node or where a match reaches niceLen, whose matches it
 * caches for the next block, and codePath codes the steps back from there. Price tables are
 * rebuilt from the probabilities between blocks, each after enough items of its type.
 */
#include "engines/fxe3/fxe3_parser.h"

#include <algorithm>
#include <memory>

#include "engines/fxe3/fxe3_bytes.h"
#include "engines/fxe3/fxe3_match_stream.h"
#include "engines/fxe3/fxe3_prices.h"

namespace fxe3 {

namespace {

// Nodes per block. Node indices and lengths stay below 4096, so they fit the uint16_t fields of
// Arrival.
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

// One way to reach a position: the step that ends here and where it
// starts, and the coder state it leaves (its price is in the node's head).
struct Arrival {
    uint32_t reps[repCount];
    uint32_t dist;
    uint16_t from;  // node the step starts at
    uint16_t len;
    uint16_t len2;
    // fromSlot indexes the arrivals at node `from`, so that a path can be followed back.
    uint8_t fromSlot;  // arrival there
    uint8_t kind;
    uint8_t repIndex;
    uint8_t state;
};

// What offers to a position look at, kept apart from the arrivals
// themselves: how many it holds, their prices and kinds. No two arrivals of
// a position share a kind (see kindOf).
struct NodeHead {
    uint32_t count;
    uint32_t price[maxArrivals];
    uint32_t kind[maxArrivals];
};

struct Step {
    uint8_t kind;
    uint8_t repIndex;
    uint16_t len;
    uint16_t len2;
    uint32_t dist;
};

// E.g. {a, b, c, d} with index 2 becomes {c, a, b, d}.
void useRep(uint32_t* reps, uint32_t repIndex) {
    const uint32_t d = reps[repIndex];
    for (uint32_t r = repIndex; r > 0; --r) reps[r] = reps[r - 1];
    reps[0] = d;
}

void pushDistance(uint32_t* reps, uint32_t dist) {
    reps[3] = reps[2];
    reps[2] = reps[1];
    reps[1] = reps[0];
    reps[0] = dist;
}

// The state and repeated distances after `step` from `src`.
inline uint32_t applyStep(const Arrival& src, const Step& step, uint32_t* reps) {
    std::copy(src.reps, src.reps + repCount, reps);
    uint32_t state = src.state;
    switch (step.kind) {
        case stepLiteral: return stateAfterLiteral(state);
        case stepShortRep: return stateAfterShortRep(state);
        case stepRep: useRep(reps, step.repIndex); return stateAfterRep(state);
        case stepMatch: pushDistance(reps, step.dist); return stateAfterMatch(state);
        // In the combinations, the literal and the trailing rep0 leave the rep distances as the
        // first item set them; only the state goes through each item.
        case stepLitRep0: return stateAfterRep(stateAfterLiteral(state));
        case stepRepLitRep0: useRep(reps, step.repIndex); return stateAfterRep(stateAfterLiteral(stateAfterRep(state)));
        default:  // stepMatchLitRep0
            pushDistance(reps, step.dist);
            return stateAfterRep(stateAfterLiteral(stateAfterMatch(state)));
    }
}

// Arrivals compete when they leave the same repeated distances and both
// or neither just coded a literal (which decides how the next literal is
// coded): a hash of those. Two different ones that hash alike only compete
// as if they were alike, which costs a little compression now and then and
// never correctness.
inline uint32_t kindOf(const uint32_t* reps, uint32_t state) {
    const uint32_t h =
        (reps[0] * 0x9E3779B1u) ^ (reps[1] * 0x85EBCA77u) ^ (reps[2] * 0xC2B2AE3Du) ^ (reps[3] * 0x27D4EB2Fu);
    // The lowest bit holds the literal flag alone, so arrivals that differ only in it never share
    // a kind.
    return (h & ~1u) | (state < literalStates ? 1u : 0u);
}

// The price of the literal at one position, for the arrivals there: it
// depends on the byte at rep0 and on whether the last item was a literal.
class LiteralPrices {
public:
    LiteralPrices(const uint16_t* probs, uint32_t byte) : probs(probs), byte(byte) {}

    // The price depends only on matchByte and on which trees the state picks, so it is cached
    // under that key. Keys beyond maxArrivals are priced each time.
    uint32_t price(uint32_t state, uint32_t matchByte) {
        const uint32_t trees = state < literalStates ? afterLiteralTrees : afterMatchTrees;
        const uint32_t key = matchByte | trees << 8;
        for (uint32_t i = 0; i < count; ++i) {
            if (keys[i] == key) return prices[i];
        }
        const uint32_t p = matchedLiteralPrice(probs, byte, matchByte, trees);
        if (count < maxArrivals) {
            keys[count] = key;
            prices[count++] = p;
        }
        return p;
    }

private:
    const uint16_t* probs;
    uint32_t byte;
    uint32_t count = 0;
    uint32_t keys[maxArrivals];
    uint32_t prices[maxArrivals];
};

// Keeps niceLen within 8..273.
uint32_t clampedNiceLen(const ParseOptions& options) { return std::min(std::max(options.niceLen, 8u), maxMatch); }

class Parser {
public:
    // A match stream is built here only when none is passed in; arrivals is kept to
    // 1..maxArrivals, and matchArrivals to 1..arrivals.
    Parser(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
           std::vector<uint8_t>& out, MatchStream* stream)
        : data(data),
          length(length),
          niceLen(clampedNiceLen(options)),
          arrivals(std::clamp(options.arrivals, 1u, maxArrivals)),
          matchArrivals(std::clamp(options.matchArrivals, 1u, arrivals)),
          ownFinder(stream != nullptr ? nullptr
                                      : new MatchStream(data, length, niceLen, options.depth, options.threadedFinder)),
          finder(stream != nullptr ? *stream : *ownFinder),
          coder(settings, data, out),
          cs(coder.coder()),
          posStates(1u << settings.pb),
          heads(new NodeHead[optSize + 1]),
          arrivalsAt(new Arrival[(optSize + 1) * maxArrivals]) {
        // All tables are built before the first block.
        refreshPrices(true);
    }

    void run(const std::function<void(uint32_t)>& progress) {
        uint32_t pos = 0;
        // Progress is reported once pos passes each mark, at least 64 KB after the last report.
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
        // Tables are rebuilt only after enough coded items have changed their probabilities: 16
        // new matches for distances, 4 far distances for align, and 16 lengths of each kind.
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

    // The price of the bits after isRep that select the rep index.
    uint32_t pureRepPrice(uint32_t repIndex, uint32_t state, uint32_t posState) const {
        const Probs& p = cs.probs;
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
        const uint32_t posState = pos & cs.pbMask;
        return bitPrices.bit1(cs.probs.isMatch[state][posState]) + bitPrices.bit1(cs.probs.isRep[state]) +
               pureRepPrice(0, state, posState) + tables.repLen(len, posState);
    }

    // Price of the matched literal at `pos` (after a match or rep whose
    // distance is `dist`) in `state`, the isMatch bit included.
    uint32_t literalAfterMatch(uint32_t pos, uint32_t state, uint32_t dist) const {
        const uint16_t* probs = cs.literalProbs(pos, data[pos - 1]);
        return bitPrices.bit0(cs.probs.isMatch[state][pos & cs.pbMask]) +
               matchedLiteralPrice(probs, data[pos], data[pos - dist - 1]);
    }

    // Nodes are reset only when first reached in a block, so a block costs nothing for nodes it
    // never reaches.
    void extendTo(uint32_t end) {
        while (lenEnd < end) {
            heads[++lenEnd].count = 0;
            bar[lenEnd] = infinityPrice;
        }
    }

    // Offers a way to reach node `at` that leaves `reps` and `state` (of
    // kind `kind`); returns whether it was kept.
    bool offer(uint32_t at, uint32_t price, uint32_t from, uint32_t slot, const Step& step, const uint32_t* reps,
               uint32_t state, uint32_t kind) {
        // bar rejects the offer before the arrival search.
        if (price >= bar[at]) return false;
        NodeHead& h = heads[at];
        uint32_t i = 0;
        while (i < h.count && h.kind[i] != kind) ++i;
        // An arrival of the same kind is replaced only by a cheaper one, so each kind appears at
        // most once per node.
        if (i < h.count) {
            if (price >= h.price[i]) return false;
        } else if (h.count < arrivals) {
            ++h.count;
        } else {
            // Full: the dearest arrival gives way.
            i = static_cast<uint32_t>(std::max_element(h.price, h.price + arrivals) - h.price);
        }
        h.price[i] = price;
        h.kind[i] = kind;
        Arrival& a = arrivalsAt[at * maxArrivals + i];
        std::copy(reps, reps + repCount, a.reps);
        a.dist = step.dist;
        a.from = static_cast<uint16_t>(from);
        a.len = step.len;
        a.len2 = step.len2;
        a.fromSlot = static_cast<uint8_t>(slot);
        a.kind = step.kind;
        a.repIndex = step.repIndex;
        a.state = static_cast<uint8_t>(state);
        // bar stays infinite until the node is full; from then on it is the dearest kept price.
        if (h.count == arrivals) bar[at] = *std::max_element(h.price, h.price + arrivals);
        return true;
    }

    bool offer(uint32_t at, uint32_t price, uint32_t from, uint32_t slot, const Step& step) {
        if (price >= bar[at]) return false;
        uint32_t reps[repCount];
        // The state and rep distances follow from the source arrival and the step.
        const uint32_t state = applyStep(arrival(from, slot), step, reps);
        return offer(at, price, from, slot, step, reps, state, kindOf(reps, state));
    }

    const Arrival& arrival(uint32_t node, uint32_t slot) const { return arrivalsAt[node * maxArrivals + slot]; }

    // The slot of a node's cheapest arrival.
    uint32_t cheapest(uint32_t node) const {
        const NodeHead& h = heads[node];
        return static_cast<uint32_t>(std::min_element(h.price, h.price + h.count) - h.price);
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
        // The first loop follows back-pointers from `end` to node 0; the second codes the steps
        // forward, at input position pos + from.
        uint32_t count = 0;
        uint32_t at = end;
        uint32_t slot = cheapest(end);
        while (at != 0) {
            const Arrival& a = arrival(at, slot);
            pathNodes[count] = at;
            pathSlots[count] = slot;
            ++count;
            at = a.from;
            slot = a.fromSlot;
        }
        while (count > 0) {
            --count;
            const Arrival& a = arrival(pathNodes[count], pathSlots[count]);
            uint32_t p = pos + a.from;
            switch (a.kind) {
                case stepLiteral: coder.literal(p); break;
                case stepShortRep: coder.shortRep(p); break;
                case stepRep: codeRep(p, a.repIndex, a.len); break;
                case stepMatch: codeMatch(p, a.dist, a.len); break;
                case stepLitRep0:
                    coder.literal(p);
                    codeRep(p + 1, 0, a.len2);
                    break;
                case stepRepLitRep0:
                    codeRep(p, a.repIndex, a.len);
                    // The combination's literal lies right after the first item, and its rep0
                    // right after the literal.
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
        // The previous block stopped at this position after already taking its matches from the
        // finder; they are served once from the cache, so the finder is never asked twice for one
        // position.
        if (cachedPos == pos) {
            cachedPos = UINT32_MAX;
            std::copy(cached, cached + cachedCount, out);
            return cachedCount;
        }
        return finder.find(out);
    }

    // Whether an arrival cheaper than the one of rank `rank` at node `cur`
    // holds `dist` among its repeated distances.
    bool sharedWithCheaper(uint32_t cur, const uint32_t* order, uint32_t rank, uint32_t dist) const {
        // order lists the arrival slots cheapest first, so ranks below `rank` are the cheaper
        // arrivals.
        for (uint32_t k = 0; k < rank; ++k) {
            const uint32_t* r = arrival(cur, order[k]).reps;
            if (r[0] == dist || r[1] == dist || r[2] == dist || r[3] == dist) return true;
        }
        return false;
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
    std::unique_ptr<MatchStream> ownFinder;
    MatchStream& finder;
    ItemCoder coder;
    const CoderState& cs;
    uint32_t posStates;
    PriceTables tables;
    std::unique_ptr<NodeHead[]> heads;
    std::unique_ptr<Arrival[]> arrivalsAt;  // maxArrivals per node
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
    // The bytes left in the input and in the block. It keeps every offer, combinations included,
    // at or below node optSize - 1.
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
    // The literal-then-rep0 length after each match is worked out at most once per node, on first
    // need.
    for (uint32_t m = 0; m < numMatches; ++m) litRep0Lens[m] = UINT32_MAX;

    // One literal price cache is shared by all arrivals at this node, since the byte and its
    // context are the same.
    LiteralPrices literal(cs.literalProbs(position, position == 0 ? 0 : here[-1]), here[0]);

    // The arrivals cheapest first: only the first matchArrivals go on with
    // new matches.
    const NodeHead& head = heads[cur];
    // Insertion sort of the slots by price, cheapest first.
    uint32_t order[maxArrivals];
    for (uint32_t i = 0; i < head.count; ++i) {
        uint32_t j = i;
        for (; j > 0 && head.price[order[j - 1]] > head.price[i]; --j) order[j] = order[j - 1];
        order[j] = i;
    }
    for (uint32_t rank = 0; rank < head.count; ++rank) {
        const uint32_t slot = order[rank];
        const Arrival& a = arrival(cur, slot);
        const uint32_t aPrice = head.price[slot];
        const uint32_t state = a.state;
        const uint32_t* reps = a.reps;
        // A coded distance d points d + 1 bytes back, so rep0 is usable only while it is below the
        // position.
        const bool r0Valid = reps[0] < position;
        const uint32_t curByte = here[0];
        // ~curByte never equals curByte, so an unusable rep0 never offers a short rep.
        const uint32_t matchByte = r0Valid ? here[-static_cast<int64_t>(reps[0]) - 1] : ~curByte;

        const uint32_t literalTotal =
            aPrice + bitPrices.bit0(pr.isMatch[state][ps]) + literal.price(state, r0Valid ? matchByte : 0);
        const uint32_t literalState = stateAfterLiteral(state);
        offer(cur + 1, literalTotal, cur, slot, Step{stepLiteral, 0, 1, 0, 0}, reps, literalState,
              kindOf(reps, literalState));
        const uint32_t matchPrice = aPrice + bitPrices.bit1(pr.isMatch[state][ps]);
        const uint32_t repMatchPrice = matchPrice + bitPrices.bit1(pr.isRep[state]);
        if (matchByte == curByte) {
            offer(cur + 1, repMatchPrice + shortRepPrice(state, ps), cur, slot, Step{stepShortRep, 0, 1, 0, 0});
        }
        if (availFull < 2) continue;

        // Literal, then rep0 (when the byte differs from rep0's, else the
        // short rep or rep0 itself does better).
        if (matchByte != curByte && r0Valid) {
            const uint8_t* from = here - reps[0] - 1;
            // The count starts past the literal byte, whose mismatch is known; subtracting 1
            // leaves the rep0 length.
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
            // A distance that a cheaper arrival holds too is left to that one.
            if (rank > 0 && sharedWithCheaper(cur, order, rank, reps[r])) continue;
            const uint8_t* from = here - reps[r] - 1;
            if (from[0] != here[0] || from[1] != here[1]) continue;
            const uint32_t len = commonLength(here, from, 2, availNice);
            extendTo(cur + len);
            const uint32_t price = repMatchPrice + pureRepPrice(r, state, ps);
            uint32_t repsAfter[repCount];
            std::copy(reps, reps + repCount, repsAfter);
            useRep(repsAfter, r);
            const uint32_t stateAfter = stateAfterRep(state);
            const uint32_t kind = kindOf(repsAfter, stateAfter);
            // Every shorter length is offered too, since a shorter rep may lead on to a cheaper
            // path.
            for (uint32_t l = len; l >= 2; --l) {
                offer(cur + l, price + tables.repLen(l, ps), cur, slot,
                      Step{stepRep, static_cast<uint8_t>(r), static_cast<uint16_t>(l), 0, 0}, repsAfter, stateAfter,
                      kind);
            }
            // New matches start beyond rep0's length, since this arrival already reaches those
            // lengths with rep0.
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

        // Only the first matchArrivals ranks try new matches.
        if (rank >= matchArrivals || numMatches == 0 || matches[numMatches - 1].len < startLen) continue;
        const uint32_t normalMatchPrice = matchPrice + bitPrices.bit0(pr.isRep[state]);
        extendTo(cur + matches[numMatches - 1].len);
        uint32_t m = 0;
        while (startLen > matches[m].len) ++m;
        // For lengths of 5 and up, the distance price no longer depends on the length, so it is
        // worked out once per match.
        uint32_t longDistPrice = tables.distance(matches[m].dist, 5);
        const uint32_t stateAfter = stateAfterMatch(state);
        // The rep distances that pushDistance would leave after this match.
        uint32_t repsAfter[repCount] = {matches[m].dist, reps[0], reps[1], reps[2]};
        uint32_t kind = kindOf(repsAfter, stateAfter);
        for (uint32_t l = startLen;; ++l) {
            const uint32_t dist = matches[m].dist;
            const uint32_t price =
                normalMatchPrice + tables.matchLen(l, ps) + (l < 5 ? tables.distance(dist, l) : longDistPrice);
            offer(cur + l, price, cur, slot, Step{stepMatch, 0, static_cast<uint16_t>(l), 0, dist}, repsAfter,
                  stateAfter, kind);
            // The combination is tried only at each match's full length.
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
            // The next match takes over from the length after this one's longest.
            if (++m == numMatches) break;
            longDistPrice = tables.distance(matches[m].dist, 5);
            repsAfter[0] = matches[m].dist;
            kind = kindOf(repsAfter, stateAfter);
        }
    }
}

uint32_t Parser::block(uint32_t pos) {
    const uint32_t numMatches = readMatches(pos, matches);
    const uint32_t mainLen = numMatches > 0 ? matches[numMatches - 1].len : 0;
    // With one byte left only a literal fits.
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
    // A rep or match of niceLen or more is coded at once. Its first position was already taken
    // from the finder, so len - 1 positions are skipped.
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
    // With nothing but a literal possible here, no path search is needed.
    if (mainLen < 2 && repLen < 2 && !shortRepPossible) {
        coder.literal(pos);
        return 1;
    }

    // Node 0 holds the coder's real state at price 0; bar 0 keeps any offer from replacing it.
    heads[0].count = 1;
    heads[0].price[0] = 0;
    bar[0] = 0;
    Arrival& a = arrivalsAt[0];
    std::copy(cs.reps, cs.reps + repCount, a.reps);
    a.state = static_cast<uint8_t>(cs.state);
    lenEnd = 0;
    expand(pos, 0, numMatches);

    uint32_t cur = 0;
    for (;;) {
        ++cur;
        // All nodes before lenEnd have been expanded, and lenEnd is the furthest offered, so the
        // block ends there. Its matches are left for the next block.
        if (cur == lenEnd) break;
        // Nodes are visited in order from pos + 1, so the finder's position is always pos + cur.
        const uint32_t count = finder.find(matches);
        // The block is cut at a niceLen match. The next block starts at pos + cur and reads these
        // matches from the cache.
        if (count > 0 && matches[count - 1].len >= niceLen) {
            std::copy(matches, matches + count, cached);
            cachedCount = count;
            cachedPos = pos + cur;
            break;
        }
        expand(pos, cur, count);
    }
    codePath(pos, cur);
    return cur;
}

}  // namespace

std::unique_ptr<MatchStream> makeMatchStream(const uint8_t* data, uint32_t length, const ParseOptions& options) {
    // niceLen is clamped exactly as Parser clamps it, so a stream shared across parses gives the
    // lengths each parse expects.
    return std::make_unique<MatchStream>(data, length, clampedNiceLen(options), options.depth, options.threadedFinder);
}

void optimalEncode(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
                   std::vector<uint8_t>& out, const std::function<void(uint32_t)>& progress, MatchStream* matches) {
    // Empty input writes nothing, not even the range coder's flush.
    if (length == 0) return;
    auto parser = std::make_unique<Parser>(data, length, settings, options, out, matches);
    parser->run(progress);
}

}  // namespace fxe3
