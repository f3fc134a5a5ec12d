#include "engines/fxe3_parser.h"

#include <algorithm>
#include <memory>

#include "engines/fxe3_bytes.h"
#include "engines/fxe3_match_finder.h"
#include "engines/fxe3_prices.h"

namespace fxe3 {

namespace {

constexpr uint32_t optSize = 4096;
#define ALLOW_LR0 0

enum StepKind : uint8_t {
    stepLiteral,
    stepShortRep,
    stepRep,           // rep(repIndex, len)
    stepMatch,         // match(dist, len)
    stepLitRep0,       // literal, rep0(len2)
    stepRepLitRep0,    // rep(repIndex, len), literal, rep0(len2)
    stepMatchLitRep0,  // match(dist, len), literal, rep0(len2)
};

// One position of the block: the cheapest known way to reach it, and once
// it has been reached for good, the coder state there.
struct Node {
    uint32_t price;
    uint32_t from;  // the node the step starts at
    uint32_t dist;
    uint16_t len;
    uint16_t len2;
    uint8_t kind;
    uint8_t repIndex;
    uint8_t state;
    uint32_t reps[repCount];
};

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

class Parser {
public:
    Parser(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
           std::vector<uint8_t>& out)
        : data(data),
          length(length),
          niceLen(std::min(std::max(options.niceLen, 8u), maxMatch)),
          finder(data, length, niceLen, options.depth),
          coder(settings, data, out),
          cs(coder.coder()),
          posStates(1u << settings.pb),
          nodes(new Node[optSize + 1]) {
        refreshPrices(true);
    }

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
        const uint16_t* probs = cs.literalProbs(pos, pos == 0 ? 0 : data[pos - 1]);
        if (state < literalStates) return literalPrice(probs, data[pos]);
        return matchedLiteralPrice(probs, data[pos], data[pos - rep0 - 1]);
    }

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

    // Price of rep0 of `len` after reaching a state where a literal was
    // just coded at pos - 1: isMatch 1, isRep 1, the rep0 choice and length.
    uint32_t rep0After(uint32_t pos, uint32_t state, uint32_t len) const {
        const uint32_t posState = pos & cs.pbMask;
        return bitPrices.bit1(cs.probs.isMatch[state][posState]) + bitPrices.bit1(cs.probs.isRep[state]) +
               pureRepPrice(0, state, posState) + tables.repLen(len, posState);
    }

    void extendTo(uint32_t& lenEnd, uint32_t end) {
        while (lenEnd < end) nodes[++lenEnd].price = infinityPrice;
    }

    void relax(uint32_t at, uint32_t price, uint32_t from, uint8_t kind, uint32_t len, uint32_t dist,
               uint32_t repIndex, uint32_t len2) {
        Node& n = nodes[at];
        if (price >= n.price) return;
        n.price = price;
        n.from = from;
        n.kind = kind;
        n.len = static_cast<uint16_t>(len);
        n.dist = dist;
        n.repIndex = static_cast<uint8_t>(repIndex);
        n.len2 = static_cast<uint16_t>(len2);
    }

    // The state and repeated distances at a node, from its step.
    void resolve(Node& n) const {
        const Node& f = nodes[n.from];
        uint32_t state = f.state;
        std::copy(f.reps, f.reps + repCount, n.reps);
        switch (n.kind) {
        case stepLiteral:
            state = stateAfterLiteral(state);
            break;
        case stepShortRep:
            state = stateAfterShortRep(state);
            break;
        case stepRep:
            useRep(n.reps, n.repIndex);
            state = stateAfterRep(state);
            break;
        case stepMatch:
            pushDistance(n.reps, n.dist);
            state = stateAfterMatch(state);
            break;
        case stepLitRep0:
            state = stateAfterRep(stateAfterLiteral(state));
            break;
        case stepRepLitRep0:
            useRep(n.reps, n.repIndex);
            state = stateAfterRep(stateAfterLiteral(stateAfterRep(state)));
            break;
        case stepMatchLitRep0:
            pushDistance(n.reps, n.dist);
            state = stateAfterRep(stateAfterLiteral(stateAfterMatch(state)));
            break;
        }
        n.state = static_cast<uint8_t>(state);
    }

    void codeLength(bool rep) { ++(rep ? repLensSince : matchLensSince); }

    void codeMatch(uint32_t pos, uint32_t dist, uint32_t len) {
        coder.match(pos, dist, len);
        codeLength(false);
        ++matchesSinceDist;
        if (dist >= fullDistances) ++alignSince;
    }

    void codeRep(uint32_t pos, uint32_t repIndex, uint32_t len) {
        coder.rep(pos, repIndex, len);
        codeLength(true);
    }

    // Codes the steps of the path that ends at node `end`, from `pos`.
    void codePath(uint32_t pos, uint32_t end) {
        uint32_t path[optSize + 1];
        uint32_t count = 0;
        for (uint32_t at = end; at != 0; at = nodes[at].from) path[count++] = at;
        while (count > 0) {
            const Node& n = nodes[path[--count]];
            uint32_t p = pos + n.from;
            switch (n.kind) {
            case stepLiteral:
                coder.literal(p);
                break;
            case stepShortRep:
                coder.shortRep(p);
                break;
            case stepRep:
                codeRep(p, n.repIndex, n.len);
                break;
            case stepMatch:
                codeMatch(p, n.dist, n.len);
                break;
            case stepLitRep0:
                coder.literal(p);
                codeRep(p + 1, 0, n.len2);
                break;
            case stepRepLitRep0:
                codeRep(p, n.repIndex, n.len);
                p += n.len;
                coder.literal(p);
                codeRep(p + 1, 0, n.len2);
                break;
            case stepMatchLitRep0:
                codeMatch(p, n.dist, n.len);
                p += n.len;
                coder.literal(p);
                codeRep(p + 1, 0, n.len2);
                break;
            }
        }
    }

    uint32_t readMatches(uint32_t pos, Match* out) {
        if (cachedPos == pos) {
            cachedPos = UINT32_MAX;
            std::copy(cached, cached + cachedCount, out);
            return cachedCount;
        }
        return finder.find(out);
    }

    // Decides and codes the items from `pos` on; returns the bytes covered.
    uint32_t block(uint32_t pos);

    const uint8_t* data;
    uint32_t length;
    uint32_t niceLen;
    MatchFinder finder;
    ItemCoder coder;
    const CoderState& cs;
    uint32_t posStates;
    PriceTables tables;
    std::unique_ptr<Node[]> nodes;
    Match matches[maxMatch + 2];
    Match cached[maxMatch + 2];
    uint32_t cachedCount = 0;
    uint32_t cachedPos = UINT32_MAX;
    uint32_t matchesSinceDist = 0;
    uint32_t alignSince = 0;
    uint32_t matchLensSince = 0;
    uint32_t repLensSince = 0;
};

uint32_t Parser::block(uint32_t pos) {
    const Probs& pr = cs.probs;
    uint32_t numMatches = readMatches(pos, matches);
    uint32_t mainLen = numMatches > 0 ? matches[numMatches - 1].len : 0;
    const uint32_t avail = std::min(length - pos, maxMatch);
    if (avail < 2) {
        coder.literal(pos);
        return 1;
    }

    const uint32_t state0 = cs.state;
    const uint8_t* cur0 = data + pos;
    uint32_t repLens[repCount];
    uint32_t repMax = 0;
    for (uint32_t r = 0; r < repCount; ++r) {
        repLens[r] = 0;
        if (cs.reps[r] >= pos) continue;
        const uint8_t* from = cur0 - cs.reps[r] - 1;
        if (from[0] != cur0[0] || from[1] != cur0[1]) continue;
        repLens[r] = commonLength(cur0, from, 2, avail);
        if (repLens[r] > repLens[repMax]) repMax = r;
    }
    if (repLens[repMax] >= niceLen) {
        const uint32_t len = repLens[repMax];
        codeRep(pos, repMax, len);
        finder.skip(len - 1);
        return len;
    }
    if (mainLen >= niceLen) {
        codeMatch(pos, matches[numMatches - 1].dist, mainLen);
        finder.skip(mainLen - 1);
        return mainLen;
    }
    const bool rep0Valid = cs.reps[0] < pos;
    const uint32_t curByte = cur0[0];
    const uint32_t matchByte = rep0Valid ? cur0[-static_cast<int64_t>(cs.reps[0]) - 1] : ~curByte;
    if (mainLen < 2 && curByte != matchByte && repLens[repMax] < 2) {
        coder.literal(pos);
        return 1;
    }

    Node& start = nodes[0];
    start.state = static_cast<uint8_t>(state0);
    std::copy(cs.reps, cs.reps + repCount, start.reps);
    start.price = 0;
    const uint32_t posState = pos & cs.pbMask;

    nodes[1].price = infinityPrice;
    relax(1, bitPrices.bit0(pr.isMatch[state0][posState]) + literalCost(pos, state0, cs.reps[0]), 0, stepLiteral, 1,
          0, 0, 0);
    const uint32_t matchPrice = bitPrices.bit1(pr.isMatch[state0][posState]);
    const uint32_t repMatchPrice = matchPrice + bitPrices.bit1(pr.isRep[state0]);
    if (matchByte == curByte) {
        relax(1, repMatchPrice + shortRepPrice(state0, posState), 0, stepShortRep, 1, 0, 0, 0);
    }
    uint32_t lenEnd = std::max(mainLen, repLens[repMax]);
    if (lenEnd < 2) {
        codePath(pos, 1);
        return 1;
    }
    for (uint32_t l = 2; l <= lenEnd; ++l) nodes[l].price = infinityPrice;

    for (uint32_t r = 0; r < repCount; ++r) {
        if (repLens[r] < 2) continue;
        const uint32_t price = repMatchPrice + pureRepPrice(r, state0, posState);
        for (uint32_t l = repLens[r]; l >= 2; --l)
            relax(l, price + tables.repLen(l, posState), 0, stepRep, l, 0, r, 0);
    }
    {
        const uint32_t normalMatchPrice = matchPrice + bitPrices.bit0(pr.isRep[state0]);
        uint32_t l = repLens[0] >= 2 ? repLens[0] + 1 : 2;
        uint32_t m = 0;
        for (; l <= mainLen; ++l) {
            while (l > matches[m].len) ++m;
            const uint32_t dist = matches[m].dist;
            relax(l, normalMatchPrice + tables.matchLen(l, posState) + tables.distance(dist, l), 0, stepMatch, l,
                  dist, 0, 0);
        }
    }

    uint32_t cur = 0;
    for (;;) {
        ++cur;
        if (cur == lenEnd) break;
        numMatches = finder.find(matches);
        uint32_t newLen = numMatches > 0 ? matches[numMatches - 1].len : 0;
        if (newLen >= niceLen) {
            std::copy(matches, matches + numMatches, cached);
            cachedCount = numMatches;
            cachedPos = pos + cur;
            break;
        }
        Node& node = nodes[cur];
        if (node.price >= infinityPrice) continue;
        resolve(node);
        const uint32_t position = pos + cur;
        const uint32_t state = node.state;
        const uint32_t* reps = node.reps;
        const uint32_t curPrice = node.price;
        const uint8_t* here = data + position;
        const uint32_t cByte = here[0];
        const bool r0Valid = reps[0] < position;
        const uint32_t mByte = r0Valid ? here[-static_cast<int64_t>(reps[0]) - 1] : ~cByte;
        const uint32_t ps = position & cs.pbMask;

        const uint32_t curAnd1Price =
            curPrice + bitPrices.bit0(pr.isMatch[state][ps]) + literalCost(position, state, reps[0]);
        bool nextIsLiteral = false;
        if (curAnd1Price < nodes[cur + 1].price) {
            relax(cur + 1, curAnd1Price, cur, stepLiteral, 1, 0, 0, 0);
            nextIsLiteral = true;
        }
        const uint32_t mPrice = curPrice + bitPrices.bit1(pr.isMatch[state][ps]);
        const uint32_t rPrice = mPrice + bitPrices.bit1(pr.isRep[state]);
        if (mByte == cByte) {
            const uint32_t price = rPrice + shortRepPrice(state, ps);
            Node& n1 = nodes[cur + 1];
            if (price <= n1.price) {
                n1.price = price;
                n1.from = cur;
                n1.kind = stepShortRep;
                nextIsLiteral = true;
            }
        }

        const uint32_t availFull = std::min(length - position, optSize - 1 - cur);
        if (availFull < 2) continue;
        const uint32_t availNice = std::min(availFull, niceLen);

        // Literal, then rep0.
        if (r0Valid && (ALLOW_LR0 || (!nextIsLiteral && mByte != cByte))) {
            const uint8_t* from = here - reps[0] - 1;
            const uint32_t limit = std::min(niceLen + 1, availFull);
            const uint32_t len2 = commonLength(here, from, 1, limit) - 1;
            if (len2 >= 2) {
                const uint32_t state2 = stateAfterLiteral(state);
                const uint32_t price = curAnd1Price + rep0After(position + 1, state2, len2);
                extendTo(lenEnd, cur + 1 + len2);
                relax(cur + 1 + len2, price, cur, stepLitRep0, 1, 0, 0, len2);
            }
        }

        uint32_t startLen = 2;
        for (uint32_t r = 0; r < repCount; ++r) {
            if (reps[r] >= position) continue;
            const uint8_t* from = here - reps[r] - 1;
            if (from[0] != here[0] || from[1] != here[1]) continue;
            const uint32_t len = commonLength(here, from, 2, availNice);
            extendTo(lenEnd, cur + len);
            const uint32_t price = rPrice + pureRepPrice(r, state, ps);
            for (uint32_t l = len; l >= 2; --l)
                relax(cur + l, price + tables.repLen(l, ps), cur, stepRep, l, 0, r, 0);
            if (r == 0) startLen = len + 1;

            // Rep, literal, rep0.
            const uint32_t limit = std::min(len + 1 + niceLen, availFull);
            const uint32_t len2 = commonLength(here, from, len + 1, limit) - (len + 1);
            if (len2 >= 2) {
                uint32_t state2 = stateAfterRep(state);
                const uint32_t litPos = position + len;
                const uint16_t* probs = cs.literalProbs(litPos, here[len - 1]);
                const uint32_t price2 = price + tables.repLen(len, ps) +
                                        bitPrices.bit0(pr.isMatch[state2][litPos & cs.pbMask]) +
                                        matchedLiteralPrice(probs, here[len], from[len]);
                state2 = stateAfterLiteral(state2);
                extendTo(lenEnd, cur + len + 1 + len2);
                relax(cur + len + 1 + len2, price2 + rep0After(litPos + 1, state2, len2), cur, stepRepLitRep0, len, 0,
                      r, len2);
            }
        }

        if (newLen > availNice) {
            uint32_t m = 0;
            while (availNice > matches[m].len) ++m;
            matches[m].len = availNice;
            numMatches = m + 1;
            newLen = availNice;
        }
        if (newLen >= startLen) {
            const uint32_t normalMatchPrice = mPrice + bitPrices.bit0(pr.isRep[state]);
            extendTo(lenEnd, cur + newLen);
            uint32_t m = 0;
            while (startLen > matches[m].len) ++m;
            for (uint32_t l = startLen;; ++l) {
                const uint32_t dist = matches[m].dist;
                const uint32_t price = normalMatchPrice + tables.matchLen(l, ps) + tables.distance(dist, l);
                relax(cur + l, price, cur, stepMatch, l, dist, 0, 0);
                if (l != matches[m].len) continue;

                // Match, literal, rep0.
                const uint8_t* from = here - dist - 1;
                const uint32_t limit = std::min(l + 1 + niceLen, availFull);
                const uint32_t len2 = commonLength(here, from, l + 1, limit) - (l + 1);
                if (len2 >= 2) {
                    uint32_t state2 = stateAfterMatch(state);
                    const uint32_t litPos = position + l;
                    const uint16_t* probs = cs.literalProbs(litPos, here[l - 1]);
                    const uint32_t price2 = price + bitPrices.bit0(pr.isMatch[state2][litPos & cs.pbMask]) +
                                            matchedLiteralPrice(probs, here[l], from[l]);
                    state2 = stateAfterLiteral(state2);
                    extendTo(lenEnd, cur + l + 1 + len2);
                    relax(cur + l + 1 + len2, price2 + rep0After(litPos + 1, state2, len2), cur, stepMatchLitRep0, l,
                          dist, 0, len2);
                }
                if (++m == numMatches) break;
            }
        }
    }
    codePath(pos, cur);
    return cur;
}

}  // namespace

void optimalEncode(const uint8_t* data, uint32_t length, const Settings& settings, const ParseOptions& options,
                   std::vector<uint8_t>& out, const std::function<void(uint32_t)>& progress) {
    if (length == 0) return;
    Parser parser(data, length, settings, options, out);
    parser.run(progress);
}

}  // namespace fxe3
