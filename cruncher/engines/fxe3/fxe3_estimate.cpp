/*
 * Prices a fixed list of parse items under each literal and position setting without coding them,
 * by replaying the coder's probability adaptation through bitPrices. costWithoutLiterals follows
 * the state and the rep distances as the coder would and prices every bit outside the literal
 * trees, once per pb. Its pb 0 pass also records each literal's context. literalCost prices those
 * records for one lc and lp, and estimateSettings adds the two parts for each setting and sorts
 * them.
 */
#include "engines/fxe3/fxe3_estimate.h"

#include <algorithm>

#include "engines/fxe3/fxe3_prices.h"

namespace fxe3 {

namespace {

// Adds the cost of `b` with `p` and adapts p as the coder would.
inline uint64_t costBit(uint16_t& p, uint32_t b) {
    // The bit is priced before the update, with the same probability the coder would use for it.
    const uint32_t price = bitPrices.bit(p, b);
    if (b == 0) {
        // p is the chance of a 0: a 0 moves it toward probOne and a 1 moves it toward 0, in each
        // case by 1/2^moveBits of the gap.
        p = static_cast<uint16_t>(p + ((probOne - p) >> moveBits));
    } else {
        p = static_cast<uint16_t>(p - (p >> moveBits));
    }
    return price;
}

// Bits go highest first, and node m becomes 2m+b, so k 3 and value 5 (101) price nodes 1, 3 and 6.
uint64_t costTree(uint16_t* probs, int32_t k, uint32_t value) {
    uint64_t cost = 0;
    uint32_t m = 1;
    for (int32_t i = k - 1; i >= 0; --i) {
        const uint32_t b = (value >> i) & 1;
        cost += costBit(probs[m], b);
        m = 2 * m + b;
    }
    return cost;
}

// Bits go lowest first, so k 3 and value 6 (110) price bits 0, 1 and 1 at nodes 1, 2 and 5.
uint64_t costReverseTree(uint16_t* probs, int32_t k, uint32_t value) {
    uint64_t cost = 0;
    uint32_t m = 1;
    for (int32_t i = 0; i < k; ++i) {
        const uint32_t b = (value >> i) & 1;
        cost += costBit(probs[m], b);
        m = 2 * m + b;
    }
    return cost;
}

// len must be at least minMatch. The first 8 lengths use this posState's low tree, the next 8 its
// mid tree, and the rest the shared high tree. For example, len - minMatch of 10 gives choice 1,
// choice2 0 and mid value 2.
uint64_t costLength(LengthProbs& probs, uint32_t len, uint32_t posState) {
    len -= minMatch;
    if (len < 8) return costBit(probs.choice, 0) + costTree(probs.low[posState], 3, len);
    uint64_t cost = costBit(probs.choice, 1);
    if (len < 16) return cost + costBit(probs.choice2, 0) + costTree(probs.mid[posState], 3, len - 8);
    return cost + costBit(probs.choice2, 1) + costTree(probs.high, 8, len - 16);
}

// Holds what pricing a literal under any lc and lp needs, kept here because the reps and the state
// move on after the pass.
struct LiteralRecord {
    uint32_t pos;
    uint8_t prev;
    uint8_t byte;
    uint8_t matchByte;
    uint8_t afterMatch;  // else after a literal: the trees differ
};

// Everything but the literal trees, with position bits `pb`; collects the
// literals when `literals` is set.
uint64_t costWithoutLiterals(const uint8_t* data, const std::vector<Item>& items, uint32_t pb,
                             std::vector<LiteralRecord>* literals) {
    // Only pb matters here, because no literal tree bit is priced.
    CoderState cs(Settings{0, 0, 0, static_cast<uint8_t>(pb)});
    Probs& p = cs.probs;
    uint64_t cost = 0;
    uint32_t pos = 0;
    for (const Item& item : items) {
        const uint32_t posState = pos & cs.pbMask;
        const uint32_t state = cs.state;
        switch (item.kind) {
            case Item::literal:
                cost += costBit(p.isMatch[state][posState], 0);
                if (literals != nullptr) {
                    literals->push_back(LiteralRecord{pos, pos == 0 ? uint8_t{0} : data[pos - 1], data[pos],
                                                      static_cast<uint8_t>(matchByteAt(data, pos, cs.reps[0])),
                                                      state >= literalStates});
                }
                cs.state = stateAfterLiteral(state);
                break;
            case Item::shortRep:
                cost += costBit(p.isMatch[state][posState], 1) + costBit(p.isRep[state], 1) +
                        costBit(p.isRep0[state], 0) + costBit(p.isRep0Long[state][posState], 0);
                cs.state = stateAfterShortRep(state);
                break;
            case Item::rep: {
                cost += costBit(p.isMatch[state][posState], 1) + costBit(p.isRep[state], 1);
                if (item.repIndex == 0) {
                    cost += costBit(p.isRep0[state], 0) + costBit(p.isRep0Long[state][posState], 1);
                } else {
                    cost += costBit(p.isRep0[state], 1);
                    if (item.repIndex == 1) {
                        cost += costBit(p.isRep1[state], 0);
                    } else {
                        cost += costBit(p.isRep1[state], 1) + costBit(p.isRep2[state], item.repIndex - 2u);
                    }
                    // A rep above index 0 moves its distance to the front: reps a, b, c, d used at
                    // index 2 become c, a, b, d.
                    const uint32_t d = cs.reps[item.repIndex];
                    for (uint32_t r = item.repIndex; r > 0; --r) cs.reps[r] = cs.reps[r - 1];
                    cs.reps[0] = d;
                }
                cost += costLength(p.repLen, item.len, posState);
                cs.state = stateAfterRep(state);
                break;
            }
            case Item::match: {
                cost += costBit(p.isMatch[state][posState], 1) + costBit(p.isRep[state], 0);
                cost += costLength(p.matchLen, item.len, posState);
                const uint32_t slot = distSlotOf(item.dist);
                cost += costTree(p.distSlot[lenToPosState(item.len)], distSlotBits, slot);
                if (slot >= 4) {
                    // Slot 9 gives 3 extra bits over base (2|1) << 3 = 24, so reduced is dist -
                    // 24.
                    const int32_t bits = static_cast<int32_t>(slot >> 1) - 1;
                    const uint32_t base = (2 | (slot & 1)) << bits;
                    const uint32_t reduced = item.dist - base;
                    if (slot < endPosModelIndex) {
                        // For slot 9 the reverse tree starts at distSpecial + 15.
                        cost += costReverseTree(p.distSpecial + base - slot, bits, reduced);
                    } else {
                        // Higher slots code all but the low alignBits bits directly, at a flat 1
                        // << priceShift each.
                        cost += uint64_t(bits - alignBits) << priceShift;
                        cost += costReverseTree(p.align, alignBits, reduced & (alignSize - 1));
                    }
                }
                cs.reps[3] = cs.reps[2];
                cs.reps[2] = cs.reps[1];
                cs.reps[1] = cs.reps[0];
                cs.reps[0] = item.dist;
                cs.state = stateAfterMatch(state);
                break;
            }
        }
        pos += item.len;
    }
    return cost;
}

uint64_t literalCost(const std::vector<LiteralRecord>& literals, uint32_t lc, uint32_t lp) {
    std::vector<uint16_t> probs(size_t{literalCoderSize} << (lc + lp), probInit);
    const uint32_t lpMask = (1u << lp) - 1;
    uint64_t cost = 0;
    for (const LiteralRecord& r : literals) {
        uint16_t* t =
            probs.data() + size_t{literalCoderSize} * (((r.pos & lpMask) << lc) + (uint32_t{r.prev} >> (8 - lc)));
        const uint32_t trees = r.afterMatch ? afterMatchTrees : afterLiteralTrees;
        uint32_t m = 1;
        int32_t i = 7;
        // While the byte agrees with matchByte, each bit is priced in the half picked by the match
        // bit; from the first disagreement on, the plain tree is used.
        for (; i >= 0; --i) {
            const uint32_t b = (r.byte >> i) & 1;
            const uint32_t matchBit = (r.matchByte >> i) & 1;
            cost += costBit(t[trees + (matchBit << 8) + m], b);
            m = 2 * m + b;
            if (b != matchBit) {
                // The break skips the loop's own decrement, so without this the second loop would
                // price the same bit again.
                --i;
                break;
            }
        }
        for (; i >= 0; --i) {
            const uint32_t b = (r.byte >> i) & 1;
            cost += costBit(t[m], b);
            m = 2 * m + b;
        }
    }
    return cost;
}

// Runs of literals spread evenly over the whole input, at most about
// `limit` in all: the literal settings are told apart as well on them, and
// each literal pass costs less.
std::vector<LiteralRecord> sample(const std::vector<LiteralRecord>& literals, size_t limit) {
    // A limit of 1 << 17 gives 32 runs of 4096, and for 1,000,000 literals the runs start every
    // 31,250.
    constexpr size_t run = 4096;
    if (literals.size() <= limit) return literals;
    const size_t runs = std::max<size_t>(1, limit / run);
    const size_t stride = literals.size() / runs;
    std::vector<LiteralRecord> out;
    out.reserve(runs * run);
    for (size_t start = 0; start + run <= literals.size() && out.size() < runs * run; start += stride) {
        out.insert(out.end(), literals.begin() + static_cast<std::ptrdiff_t>(start),
                   literals.begin() + static_cast<std::ptrdiff_t>(start + run));
    }
    return out;
}

// Literals the literal passes look at, at most.
constexpr size_t literalSample = 1u << 17;

}  // namespace

std::vector<Estimate> estimateSettings(const uint8_t* data, const std::vector<Item>& items, uint8_t filter) {
    std::vector<LiteralRecord> literals;
    uint64_t rest[3];
    // Literal records do not depend on pb, so only the pb 0 pass collects them.
    for (uint32_t pb = 0; pb <= 2; ++pb) rest[pb] = costWithoutLiterals(data, items, pb, pb == 0 ? &literals : nullptr);
    // The sampled literal costs stand for all literals.
    const std::vector<LiteralRecord> sampled = sample(literals, literalSample);
    // For example, 1,000,000 literals over 131,072 sampled scale by about 7.63, and no literals
    // add 0.
    const double scale = sampled.empty() ? 1.0 : static_cast<double>(literals.size()) / sampled.size();
    std::vector<Estimate> estimates;
    for (uint32_t lp = 0; lp <= 2; ++lp) {
        for (uint32_t lc = 0; lc + lp <= 4; ++lc) {
            const uint64_t lit = static_cast<uint64_t>(literalCost(sampled, lc, lp) * scale);
            for (uint32_t pb = 0; pb <= 2; ++pb) {
                const Settings s{filter, static_cast<uint8_t>(lc), static_cast<uint8_t>(lp), static_cast<uint8_t>(pb)};
                estimates.push_back(Estimate{s, lit + rest[pb]});
            }
        }
    }
    // Ties keep the order they were built in, lp then lc then pb ascending, so the smaller
    // settings win.
    std::stable_sort(estimates.begin(), estimates.end(),
                     [](const Estimate& a, const Estimate& b) { return a.cost < b.cost; });
    return estimates;
}

}  // namespace fxe3
