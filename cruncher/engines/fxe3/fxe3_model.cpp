/*
 * Codes each item as the series of binary decisions the decoder reads, each through the range
 * encoder with the probability that CoderState picks for the current state, position and rep
 * distances. After each item the state and the rep distances are updated the way the decoder
 * updates them, so the next item's contexts stay in step. Items must be coded in position order,
 * each `pos` being the item's first byte.
 */
#include "engines/fxe3/fxe3_model.h"

#include <algorithm>

namespace fxe3 {

namespace {

template <typename T>
void fillProbs(T& object) {
    // Treats the struct as a flat array of uint16_t. This relies on there being no padding, which
    // the static_assert in the constructor checks for Probs.
    uint16_t* first = reinterpret_cast<uint16_t*>(&object);
    std::fill(first, first + sizeof(T) / sizeof(uint16_t), probInit);
}

}  // namespace

CoderState::CoderState(const Settings& settings)
    : settings(settings),
      pbMask((1u << settings.pb) - 1),
      lpMask((1u << settings.lp) - 1),
      literal(size_t{literalCoderSize} << (settings.lc + settings.lp), probInit) {
    static_assert(sizeof(Probs) == 2 * 1847, "the model holds 1847 probability variables");
    fillProbs(probs);
}

ItemCoder::ItemCoder(const Settings& settings, const uint8_t* data, std::vector<uint8_t>& out)
    : cs(settings), data(data), rc(out) {}

void ItemCoder::literal(uint32_t pos) {
    const uint32_t posState = pos & cs.pbMask;
    rc.bit(cs.probs.isMatch[cs.state][posState], 0);
    // The literal table is chosen by the low lp bits of the position and the top lc bits of the
    // previous byte; position 0 uses 0 as its previous byte.
    uint16_t* probs = cs.literalProbs(pos, pos == 0 ? 0 : data[pos - 1]);
    // Every literal is coded against the byte at rep0: with its own trees
    // after a match and after a literal, until a bit differs from that
    // byte's; then on with the plain tree.
    const uint32_t byte = data[pos];
    const uint32_t matchByte = matchByteAt(data, pos, cs.reps[0]);
    const uint32_t trees = cs.state < literalStates ? afterLiteralTrees : afterMatchTrees;
    uint32_t m = 1;
    int32_t i = 7;
    for (; i >= 0; --i) {
        const uint32_t b = (byte >> i) & 1;
        const uint32_t matchBit = (matchByte >> i) & 1;
        // m is the node in the 8-bit tree (1..255), and matchBit picks the lower or upper 256
        // entries of the chosen trees.
        rc.bit(probs[trees + (matchBit << 8) + m], b);
        m = 2 * m + b;
        // The differing bit has already been coded, so i steps past it. E.g. byte 0x41 against
        // 0x43 differs first at bit 1: bits 7 to 1 use the matched trees and bit 0 the plain tree.
        if (b != matchBit) {
            --i;
            break;
        }
    }
    for (; i >= 0; --i) {
        const uint32_t b = (byte >> i) & 1;
        rc.bit(probs[m], b);
        m = 2 * m + b;
    }
    cs.state = stateAfterLiteral(cs.state);
}

void ItemCoder::length(LengthProbs& probs, uint32_t len, uint32_t posState) {
    // Lengths 2..9 go to low, 10..17 to mid, and the rest to the 8-bit high tree. E.g. 20 becomes
    // 18: choice 1, choice2 1, high value 2.
    len -= minMatch;
    if (len < 8) {
        rc.bit(probs.choice, 0);
        rc.tree(probs.low[posState], 3, len);
    } else if (len < 16) {
        rc.bit(probs.choice, 1);
        rc.bit(probs.choice2, 0);
        rc.tree(probs.mid[posState], 3, len - 8);
    } else {
        rc.bit(probs.choice, 1);
        rc.bit(probs.choice2, 1);
        rc.tree(probs.high, 8, len - 16);
    }
}

void ItemCoder::match(uint32_t pos, uint32_t dist, uint32_t len) {
    const uint32_t posState = pos & cs.pbMask;
    rc.bit(cs.probs.isMatch[cs.state][posState], 1);
    rc.bit(cs.probs.isRep[cs.state], 0);
    length(cs.probs.matchLen, len, posState);
    const uint32_t slot = distSlotOf(dist);
    rc.tree(cs.probs.distSlot[lenToPosState(len)], distSlotBits, slot);
    if (slot >= 4) {
        // For slot 4 and up, the distance is base plus `bits` footer bits. E.g. dist 100: top bit
        // 6, slot 13, bits 5, base 96, reduced 4. Slot 13 is below 14, so the reverse tree at
        // distSpecial + 96 - 13 codes it.
        const int32_t bits = static_cast<int32_t>(slot >> 1) - 1;
        const uint32_t base = (2 | (slot & 1)) << bits;
        const uint32_t reduced = dist - base;
        if (slot < endPosModelIndex) {
            rc.reverseTree(cs.probs.distSpecial + base - slot, bits, reduced);
        } else {
            // Large distances send their middle bits without probabilities, and only the low 4
            // bits through the align tree.
            rc.direct(reduced >> alignBits, bits - alignBits);
            rc.reverseTree(cs.probs.align, alignBits, reduced & (alignSize - 1));
        }
    }
    // The new distance becomes rep0 and the oldest rep is dropped.
    cs.reps[3] = cs.reps[2];
    cs.reps[2] = cs.reps[1];
    cs.reps[1] = cs.reps[0];
    cs.reps[0] = dist;
    cs.state = stateAfterMatch(cs.state);
    ++matches;
}

void ItemCoder::rep(uint32_t pos, uint32_t repIndex, uint32_t len) {
    const uint32_t posState = pos & cs.pbMask;
    rc.bit(cs.probs.isMatch[cs.state][posState], 1);
    rc.bit(cs.probs.isRep[cs.state], 1);
    if (repIndex == 0) {
        rc.bit(cs.probs.isRep0[cs.state], 0);
        rc.bit(cs.probs.isRep0Long[cs.state][posState], 1);
    } else {
        rc.bit(cs.probs.isRep0[cs.state], 1);
        const uint32_t d = cs.reps[repIndex];
        if (repIndex == 1) {
            rc.bit(cs.probs.isRep1[cs.state], 0);
        } else {
            rc.bit(cs.probs.isRep1[cs.state], 1);
            rc.bit(cs.probs.isRep2[cs.state], repIndex - 2);
            // The chosen distance moves to the front, and those before it shift down one place;
            // reps after it are unchanged.
            if (repIndex == 3) cs.reps[3] = cs.reps[2];
            cs.reps[2] = cs.reps[1];
        }
        cs.reps[1] = cs.reps[0];
        cs.reps[0] = d;
    }
    length(cs.probs.repLen, len, posState);
    cs.state = stateAfterRep(cs.state);
}

// A short rep is rep0 with length 1; the rep distances stay as they are.
void ItemCoder::shortRep(uint32_t pos) {
    const uint32_t posState = pos & cs.pbMask;
    rc.bit(cs.probs.isMatch[cs.state][posState], 1);
    rc.bit(cs.probs.isRep[cs.state], 1);
    rc.bit(cs.probs.isRep0[cs.state], 0);
    rc.bit(cs.probs.isRep0Long[cs.state][posState], 0);
    cs.state = stateAfterShortRep(cs.state);
}

}  // namespace fxe3
