// Length-limited canonical Huffman codes for one alphabet: the owner counts
// symbols into the entries, build() turns the counts into code lengths no
// longer than the limit and into canonical codes (those of RFC 1951, 3.2.2).
// Everything works in place on tables allocated once by the constructor.
#pragma once

#include <cstdint>
#include <new>

struct HuffmanEntry {
    uint16_t weight;  // count while counting; code length after build (0: unused)
    uint16_t symbol;  // the symbol number
    uint32_t code;    // canonical code in the low `weight` bits, first bit sent highest
};

// Allocation failure of the builder's tables; what() is "bad allocation".
class HuffmanAllocationError : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

class HuffmanBuilder {
public:
    static constexpr int32_t longestLength = 15;

    // Throws std::invalid_argument(" Huffman alphabet too small") when
    // symbolCount < 2, HuffmanAllocationError when a table cannot be had.
    // A limit above 15 works as 15. Requires symbolCount < 2^limit.
    HuffmanBuilder(int32_t symbolCount, int32_t maxLength);
    ~HuffmanBuilder();

    HuffmanBuilder(const HuffmanBuilder&) = delete;
    HuffmanBuilder& operator=(const HuffmanBuilder&) = delete;

    // Puts the entries in symbol order with zero counts and codes.
    void clear();
    // One occurrence of `symbol` (between clear and build).
    void count(int32_t symbol) { ++entries[symbol].weight; }
    // 0 when lengths and codes were built; 1 (after "ovl is negative: -1")
    // when nothing was counted. Ends the process with status 1 after
    // "Code length N too small!" when the limit cannot hold the alphabet.
    int32_t build();
    // The n code lengths as bytes, in entry order; valid until the next
    // clear, build or lengthBytes.
    const uint8_t* lengthBytes();

    const HuffmanEntry& entry(int32_t symbol) const { return entries[symbol]; }

    int32_t maxLength;
    int32_t symbolCount;
    int32_t firstUsed = 0;
    HuffmanEntry* entries = nullptr;
    uint16_t* lengthCounts = nullptr;  // max(n, requested limit + 1) elements

private:
    // Unlimited lengths over the used entries; returns the number of codes
    // longer than maxLength.
    int32_t unlimitedLengths();
    void limitLengths(int32_t overflow);
    // One repair step: a code of the limit length goes, the longest shorter
    // code moves one level down and gets a sibling there.
    void repairStep();
    // Sum of 2^-length over the length counts, in units of 2^-maxLength.
    uint32_t codeSpaceUsed() const;
    void assignCanonicalCodes();
    [[noreturn]] void failLimitTooSmall() const;
};
