// Coding costs of the FXE3 model, in 1/64 bits, taken from the adaptive
// probabilities as they stand: what the optimal parse minimises.
#pragma once

#include <cstdint>

#include "engines/fxe3/fxe3_model.h"

namespace fxe3 {

constexpr int32_t priceShift = 6;  // 64 units per bit
constexpr uint32_t infinityPrice = 1u << 30;

class BitPrices {
public:
    BitPrices();
    // The cost of coding `bit` with probability variable `p`.
    uint32_t bit(uint16_t p, uint32_t b) const { return table[b == 0 ? p : probOne - p]; }
    uint32_t bit0(uint16_t p) const { return table[p]; }
    uint32_t bit1(uint16_t p) const { return table[probOne - p]; }

private:
    uint32_t table[probOne + 1];
};

extern const BitPrices bitPrices;

inline uint32_t treePrice(const uint16_t* probs, int32_t k, uint32_t value) {
    uint32_t price = 0;
    uint32_t m = 1;
    for (int32_t i = k - 1; i >= 0; --i) {
        const uint32_t b = (value >> i) & 1;
        price += bitPrices.bit(probs[m], b);
        m = 2 * m + b;
    }
    return price;
}

inline uint32_t reverseTreePrice(const uint16_t* probs, int32_t k, uint32_t value) {
    uint32_t price = 0;
    uint32_t m = 1;
    for (int32_t i = 0; i < k; ++i) {
        const uint32_t b = (value >> i) & 1;
        price += bitPrices.bit(probs[m], b);
        m = 2 * m + b;
    }
    return price;
}

inline uint32_t literalPrice(const uint16_t* probs, uint32_t byte) { return treePrice(probs, 8, byte); }

inline uint32_t matchedLiteralPrice(const uint16_t* probs, uint32_t byte, uint32_t matchByte,
                                    uint32_t trees = afterMatchTrees) {
    uint32_t price = 0;
    uint32_t m = 1;
    int32_t i = 7;
    for (; i >= 0; --i) {
        const uint32_t b = (byte >> i) & 1;
        const uint32_t matchBit = (matchByte >> i) & 1;
        price += bitPrices.bit(probs[trees + (matchBit << 8) + m], b);
        m = 2 * m + b;
        if (b != matchBit) {
            --i;
            break;
        }
    }
    for (; i >= 0; --i) {
        const uint32_t b = (byte >> i) & 1;
        price += bitPrices.bit(probs[m], b);
        m = 2 * m + b;
    }
    return price;
}

// Price tables that are costly to build: lengths, distances. The parse
// refreshes them now and then from the coder's probabilities.
class PriceTables {
public:
    void updateLengths(const LengthProbs& probs, uint32_t posStates, bool rep);
    void updateDistances(const Probs& probs);
    void updateAlign(const Probs& probs);

    uint32_t matchLen(uint32_t len, uint32_t posState) const { return lenPrices[0][posState][len - minMatch]; }
    uint32_t repLen(uint32_t len, uint32_t posState) const { return lenPrices[1][posState][len - minMatch]; }
    // The distance part of a match's price.
    uint32_t distance(uint32_t dist, uint32_t len) const {
        const uint32_t lenState = lenToPosState(len);
        if (dist < fullDistances) return fullDist[lenState][dist];
        return slotPrices[lenState][distSlotOf(dist)] + alignPrices[dist & (alignSize - 1)];
    }

private:
    uint32_t lenPrices[2][4][maxMatch - minMatch + 1];
    uint32_t slotPrices[lenToPosStates][64];  // with the direct bits
    uint32_t fullDist[lenToPosStates][fullDistances];
    uint32_t alignPrices[alignSize];
};

}  // namespace fxe3
