/*
 * Computes the JAMCRC one bit at a time and forces it to a chosen value by rewriting four bytes.
 * The register update is linear over GF(2), so flipping one data bit XORs a fixed vector, which
 * depends only on the bit's position, into the result. forceChecksum zeroes the patch and measures
 * how far the checksum is from the target. It then computes the effect of each of the 32 patch
 * bits with bitEffect and solves for the set of bits whose effects XOR to that difference.
 */
#include "support/fwtool/checksum_forging.h"

#include <array>
#include <bit>
#include <stdexcept>

namespace {

constexpr uint32_t polynomial = 0xEDB88320u;

uint32_t shiftBits(uint32_t reg, int count) {
    // One step per bit: shift right, and XOR in the reflected polynomial when the bit shifted out
    // was 1.
    for (int i = 0; i < count; ++i) reg = (reg & 1u) ? (reg >> 1) ^ polynomial : reg >> 1;
    return reg;
}

// What one data bit flipped at `position` does to the checksum of [position, end).
uint32_t bitEffect(size_t position, int bit, size_t end) {
    // Maps a low byte to its value after eight zero-bit steps, so each later byte moves the
    // difference on with one lookup; the data bytes cancel out of a difference.
    static const std::array<uint32_t, 256> zeroByteStep = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) table[n] = shiftBits(n, 8);
        return table;
    }();
    // The flipped bit enters in its own byte's step, so it first passes through that byte's eight
    // shifts.
    uint32_t delta = shiftBits(1u << bit, 8);
    for (size_t i = position + 1; i < end; ++i) delta = (delta >> 8) ^ zeroByteStep[delta & 0xFFu];
    return delta;
}

}  // namespace

uint32_t referenceChecksum(const Bytes& bytes, size_t begin, size_t end) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = begin; i < end; ++i) reg = shiftBits(reg ^ bytes[i], 8);
    return reg;
}

void forceChecksum(Bytes& bytes, size_t begin, size_t end, size_t patchAt, uint32_t target) {
    if (patchAt < begin || patchAt + 4 > end || end > bytes.size()) throw std::invalid_argument("patch outside range");
    // Zeroing first makes the measured checksum independent of the old patch bytes, so the chosen
    // bits are flipped from zero.
    for (size_t i = 0; i < 4; ++i) bytes[patchAt + i] = 0;
    const uint32_t wanted = target ^ referenceChecksum(bytes, begin, end);

    // Gaussian elimination over GF(2): each pivot keeps a vector and the
    // set of patch bits whose effects add up to it.
    std::array<uint32_t, 32> pivotVector{};
    std::array<uint32_t, 32> pivotBits{};
    std::array<bool, 32> havePivot{};
    auto reduce = [&](uint32_t& vector, uint32_t& bits) {
        while (vector != 0) {
            // Clears top bits against existing pivots; it returns the first top bit that has no
            // pivot, or -1 once the vector is zero, with `bits` then naming the patch bits whose
            // effects XOR to the original.
            const int top = 31 - std::countl_zero(vector);
            if (!havePivot[top]) return top;
            vector ^= pivotVector[top];
            bits ^= pivotBits[top];
        }
        return -1;
    };
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t vector = bitEffect(patchAt + bit / 8, bit % 8, end);
        uint32_t bits = 1u << bit;
        const int top = reduce(vector, bits);
        if (top >= 0) {
            havePivot[top] = true;
            pivotVector[top] = vector;
            pivotBits[top] = bits;
        }
    }
    uint32_t rest = wanted;
    uint32_t chosen = 0;
    // A remainder that does not reduce to zero lies outside the span of the patch bits' effects,
    // so no patch reaches the target.
    if (reduce(rest, chosen) >= 0) throw std::logic_error("checksum cannot be forced here");
    for (int bit = 0; bit < 32; ++bit) {
        // Patch bit b lives in byte b / 8 at bit b % 8: bit 13 flips bit 5 of the second byte.
        if (chosen & (1u << bit)) bytes[patchAt + bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    }
    if (referenceChecksum(bytes, begin, end) != target) throw std::logic_error("checksum forcing failed");
}
