/*
 * Builds the parse's price tables in 1/64-bit units from the current adaptive probabilities: a
 * shared per-probability bit cost, then length, distance and align costs summed from it over the
 * same trees the coder walks.
 */
#include "engines/fxe3/fxe3_prices.h"

#include <cmath>

namespace fxe3 {

BitPrices::BitPrices() {
    // A zero probability has no finite log2, so it gets infinityPrice/64, keeping sums of many
    // such prices below infinityPrice.
    table[0] = infinityPrice / 64;
    for (uint32_t p = 1; p <= probOne; ++p) {
        table[p] = static_cast<uint32_t>(std::lround(-std::log2(p / double(probOne)) * (1 << priceShift)));
    }
}

const BitPrices bitPrices;

void PriceTables::updateLengths(const LengthProbs& probs, uint32_t posStates, bool rep) {
    // Lengths 2 to 9 cost choice=0 plus a 3-bit low tree, 10 to 17 cost choice=1, choice2=0 plus a
    // mid tree, and the rest cost both 1 plus the 8-bit high tree.
    const uint32_t choice0 = bitPrices.bit0(probs.choice);
    const uint32_t choice10 = bitPrices.bit1(probs.choice) + bitPrices.bit0(probs.choice2);
    const uint32_t choice11 = bitPrices.bit1(probs.choice) + bitPrices.bit1(probs.choice2);
    uint32_t high[256];
    // The high tree does not depend on posState, so its prices are computed once and copied into
    // each posState row.
    for (uint32_t v = 0; v < 256; ++v) high[v] = choice11 + treePrice(probs.high, 8, v);
    for (uint32_t ps = 0; ps < posStates; ++ps) {
        uint32_t* prices = lenPrices[rep ? 1 : 0][ps];
        for (uint32_t v = 0; v < 8; ++v) prices[v] = choice0 + treePrice(probs.low[ps], 3, v);
        for (uint32_t v = 0; v < 8; ++v) prices[8 + v] = choice10 + treePrice(probs.mid[ps], 3, v);
        for (uint32_t v = 0; v < 256; ++v) prices[16 + v] = high[v];
    }
}

void PriceTables::updateDistances(const Probs& probs) {
    for (uint32_t ls = 0; ls < lenToPosStates; ++ls) {
        for (uint32_t slot = 0; slot < 64; ++slot) {
            uint32_t price = treePrice(probs.distSlot[ls], distSlotBits, slot);
            // Slots from endPosModelIndex on carry (slot>>1)-1 footer bits, of which all but the
            // alignBits low ones are direct bits at one bit each; alignPrices covers the rest.
            if (slot >= endPosModelIndex) price += ((slot >> 1) - 1 - alignBits) << priceShift;
            slotPrices[ls][slot] = price;
        }
        for (uint32_t dist = 0; dist < fullDistances; ++dist) {
            const uint32_t slot = distSlotOf(dist);
            uint32_t price = slotPrices[ls][slot];
            if (slot >= 4) {
                const int32_t bits = static_cast<int32_t>(slot >> 1) - 1;
                // For slot 5, bits is 1 and base is 6, so distances 6 and 7 add a 1-bit reverse
                // tree over dist-6.
                const uint32_t base = (2 | (slot & 1)) << bits;
                price += reverseTreePrice(probs.distSpecial + base - slot, bits, dist - base);
            }
            fullDist[ls][dist] = price;
        }
    }
}

void PriceTables::updateAlign(const Probs& probs) {
    for (uint32_t v = 0; v < alignSize; ++v) alignPrices[v] = reverseTreePrice(probs.align, alignBits, v);
}

}  // namespace fxe3
