#include "engines/huffman_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

uint32_t weightKey(const HuffmanEntry& entry) { return (uint32_t{entry.weight} << 16) | entry.symbol; }

void sortByWeight(HuffmanEntry* first, HuffmanEntry* last) {
    std::sort(first, last, [](const HuffmanEntry& a, const HuffmanEntry& b) { return weightKey(a) < weightKey(b); });
}

void sortBySymbol(HuffmanEntry* first, HuffmanEntry* last) {
    std::sort(first, last, [](const HuffmanEntry& a, const HuffmanEntry& b) { return a.symbol < b.symbol; });
}

}  // namespace

HuffmanBuilder::HuffmanBuilder(int32_t symbolCount_, int32_t maxLength_)
    : maxLength(std::min(maxLength_, longestLength)), symbolCount(symbolCount_) {
    if (symbolCount < 2) throw std::invalid_argument(" Huffman alphabet too small");
    const int32_t countSlots = std::max(symbolCount, maxLength_ + 1);
    entries = new (std::nothrow) HuffmanEntry[symbolCount];
    lengthCounts = new (std::nothrow) uint16_t[countSlots];
    if (entries == nullptr || lengthCounts == nullptr) {
        delete[] entries;
        delete[] lengthCounts;
        throw HuffmanAllocationError();
    }
    clear();
}

HuffmanBuilder::~HuffmanBuilder() {
    delete[] entries;
    delete[] lengthCounts;
}

void HuffmanBuilder::clear() {
    for (int32_t i = 0; i < symbolCount; ++i) entries[i] = HuffmanEntry{0, static_cast<uint16_t>(i), 0};
    std::fill(lengthCounts, lengthCounts + maxLength + 1, uint16_t{0});
}

int32_t HuffmanBuilder::build() {
    sortByWeight(entries, entries + symbolCount);
    firstUsed = 0;
    while (firstUsed < symbolCount && entries[firstUsed].weight == 0) ++firstUsed;

    const int32_t overflow = unlimitedLengths();
    if (overflow < 0) {
        std::fprintf(stderr, "ovl is negative: %d\n", overflow);
        std::fflush(stderr);
        return 1;
    }
    if (overflow > 0) limitLengths(overflow);

    assignCanonicalCodes();
    sortBySymbol(entries, entries + symbolCount);
    return 0;
}

// The in-place method of Moffat and Katajainen. The used entries are sorted by
// weight; pass 1 turns them into parent links of the internal nodes, pass 2
// into node depths, pass 3 into the depths of the leaves.
int32_t HuffmanBuilder::unlimitedLengths() {
    const int32_t b = firstUsed;
    const int32_t e = symbolCount;
    const int32_t used = e - b;
    if (used == 0) return -1;
    if (used == 1) {
        entries[b].weight = 1;
        entries[b].code = 0;
        return 0;
    }
    HuffmanEntry* const a = entries;

    // Pass 1: parent links, left to right. Between equal weights the leaf wins.
    a[b].weight = static_cast<uint16_t>(a[b].weight + a[b + 1].weight);
    int32_t root = b;
    int32_t leaf = b + 2;
    for (int32_t next = b + 1; next <= e - 2; ++next) {
        if (leaf >= e || a[root].weight < a[leaf].weight) {
            a[next].weight = a[root].weight;
            a[root].weight = static_cast<uint16_t>(next);
            ++root;
        } else {
            a[next].weight = a[leaf].weight;
            ++leaf;
        }
        if (leaf >= e || (root < next && a[root].weight < a[leaf].weight)) {
            a[next].weight = static_cast<uint16_t>(a[next].weight + a[root].weight);
            a[root].weight = static_cast<uint16_t>(next);
            ++root;
        } else {
            a[next].weight = static_cast<uint16_t>(a[next].weight + a[leaf].weight);
            ++leaf;
        }
    }

    // Pass 2: depths of the internal nodes, right to left.
    a[e - 2].weight = 0;
    for (int32_t k = e - 3; k >= b; --k) a[k].weight = static_cast<uint16_t>(a[a[k].weight].weight + 1);

    // Pass 3: depths of the leaves, right to left (the longest on the left).
    int32_t available = 1;
    int32_t depth = 0;
    root = e - 2;
    int32_t next = e - 1;
    int32_t overflow = 0;
    do {
        int32_t internal = 0;
        while (root >= b && a[root].weight == depth) {
            ++internal;
            --root;
        }
        while (available > internal) {
            a[next].weight = static_cast<uint16_t>(depth);
            --next;
            --available;
            if (depth > maxLength) ++overflow;
        }
        available = 2 * internal;
        ++depth;
    } while (available > 0);
    return overflow;
}

void HuffmanBuilder::limitLengths(int32_t overflow) {
    std::fill(lengthCounts, lengthCounts + maxLength + 1, uint16_t{0});
    for (int32_t i = firstUsed; i < symbolCount; ++i) ++lengthCounts[std::min<int32_t>(entries[i].weight, maxLength)];

    // floor(overflow / 2) + 1 steps.
    for (int32_t left = overflow; left >= 0; left -= 2) repairStep();
    // Where those steps leave the code space over-filled, further steps of the
    // same kind bring it back: each one frees 2^-maxLength of the space.
    const uint32_t fullSpace = uint32_t{1} << maxLength;
    while (codeSpaceUsed() > fullSpace) repairStep();

    // Hand the lengths out again, the longest to the rarest symbols.
    int32_t index = firstUsed;
    for (int32_t length = maxLength; length >= 1; --length) {
        for (int32_t n = lengthCounts[length]; n > 0; --n) entries[index++].weight = static_cast<uint16_t>(length);
    }
}

void HuffmanBuilder::repairStep() {
    --lengthCounts[maxLength];
    int32_t i = maxLength - 1;
    while (i >= 1 && lengthCounts[i] == 0) --i;
    // Every code already has the limit length: the limit cannot hold them.
    if (i < 1) failLimitTooSmall();
    --lengthCounts[i];
    lengthCounts[i + 1] = static_cast<uint16_t>(lengthCounts[i + 1] + 2);
    if (lengthCounts[i + 1] > (uint32_t{1} << (i + 1))) failLimitTooSmall();
}

uint32_t HuffmanBuilder::codeSpaceUsed() const {
    uint32_t space = 0;
    for (int32_t length = 1; length <= maxLength; ++length)
        space += uint32_t{lengthCounts[length]} << (maxLength - length);
    return space;
}

void HuffmanBuilder::failLimitTooSmall() const {
    std::fprintf(stderr, "Code length %d too small!\n", maxLength);
    std::fflush(stderr);
    std::exit(1);
}

void HuffmanBuilder::assignCanonicalCodes() {
    HuffmanEntry* const first = entries + firstUsed;
    HuffmanEntry* const last = entries + symbolCount;
    sortByWeight(first, last);  // the weights are the lengths now
    uint32_t code = 0;
    int32_t previous = 0;
    for (HuffmanEntry* entry = first; entry != last; ++entry) {
        const int32_t length = entry->weight;
        if (length > previous) {
            code <<= (length - previous);
            previous = length;
        }
        entry->code = code++;
    }
}

const uint8_t* HuffmanBuilder::lengthBytes() {
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(lengthCounts);
    for (int32_t i = 0; i < symbolCount; ++i) bytes[i] = static_cast<uint8_t>(entries[i].weight);
    return bytes;
}
