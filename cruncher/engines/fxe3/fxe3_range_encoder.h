// The range encoder of FXE3 (docs/fxe3.md, "Range decoder"): the usual
// carry-propagating coder with 12-bit adaptive probabilities (streams of
// the first model, which pressling 0.6.0 wrote, had 11-bit ones). Its first
// output byte, always 0, is not stored.
#pragma once

#include <cstdint>
#include <vector>

namespace fxe3 {

constexpr int32_t probBits = 12;
constexpr uint32_t probOne = 1u << probBits;
constexpr uint16_t probInit = 2048;
constexpr int32_t moveBits = 5;

class RangeEncoder {
public:
    explicit RangeEncoder(std::vector<uint8_t>& out) : out(out) {}

    void bit(uint16_t& p, uint32_t b) {
        const uint32_t bound = (range >> probBits) * p;
        if (b == 0) {
            range = bound;
            p = static_cast<uint16_t>(p + ((probOne - p) >> moveBits));
        } else {
            low += bound;
            range -= bound;
            p = static_cast<uint16_t>(p - (p >> moveBits));
        }
        while (range < (1u << 24)) {
            range <<= 8;
            shiftLow();
        }
    }

    // The `count` low bits of `value`, most significant first, each 1/2.
    void direct(uint32_t value, int32_t count) {
        for (int32_t i = count - 1; i >= 0; --i) {
            range >>= 1;
            if ((value >> i) & 1) low += range;
            while (range < (1u << 24)) {
                range <<= 8;
                shiftLow();
            }
        }
    }

    void tree(uint16_t* probs, int32_t k, uint32_t value) {
        uint32_t m = 1;
        for (int32_t i = k - 1; i >= 0; --i) {
            const uint32_t b = (value >> i) & 1;
            bit(probs[m], b);
            m = 2 * m + b;
        }
    }

    void reverseTree(uint16_t* probs, int32_t k, uint32_t value) {
        uint32_t m = 1;
        for (int32_t i = 0; i < k; ++i) {
            const uint32_t b = (value >> i) & 1;
            bit(probs[m], b);
            m = 2 * m + b;
        }
    }

    // Writes the 4 bytes of `low` (and any pending bytes before them).
    void flush() {
        for (int i = 0; i < 5; ++i) shiftLow();
    }

private:
    void shiftLow();

    std::vector<uint8_t>& out;
    uint64_t low = 0;
    uint32_t range = 0xFFFFFFFF;
    uint8_t cache = 0;
    uint64_t cacheSize = 1;
    bool first = true;
};

}  // namespace fxe3
