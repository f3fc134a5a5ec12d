#include "engines/lz2min.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "engines/token_list.h"
#include "streams/stream_interfaces.h"

namespace {

constexpr int32_t keyCount = 65536;
constexpr int32_t spareBytes = 8;
constexpr int32_t shortestSearchedChunk = 64;
constexpr uint16_t untouchedLengthHint = 0x8000;
// The first position's number: above any window, so that a zero head (none)
// always lies out of reach.
constexpr uint32_t firstNumber = 0x10000;

constexpr size_t hugePage = size_t{2} << 20;

// One block for all the tables and the buffer, its first `zeroedBytes` bytes
// zero. The tables are written in no order, so even a small input touches
// nearly every 4 KB page of them, and a page's first touch costs more than
// the search done in it; on Linux the block asks for huge pages (a fault or
// two for all of it, where the kernel offers them). Elsewhere (the Windows C
// runtime has no aligned_alloc) it comes zeroed from the system in plain
// pages. Freed with std::free.
uint8_t* allocateBlock(size_t bytes, size_t zeroedBytes) {
    void* memory = nullptr;
#if defined(__linux__)
    // Rounded up to whole huge pages, as aligned_alloc wants a multiple of the alignment.
    const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    memory = std::aligned_alloc(hugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    std::memset(memory, 0, zeroedBytes);
#else
    (void)hugePage;
    (void)zeroedBytes;
    memory = std::calloc(bytes, 1);
    if (memory == nullptr) throw std::bad_alloc();
#endif
    return static_cast<uint8_t*>(memory);
}

inline uint64_t load64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline uint32_t load32(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The bits of a 4-byte load that hold its first three bytes.
constexpr uint32_t firstThreeBytes = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;

inline bool sameThreeBytes(const uint8_t* a, const uint8_t* b) {
    return ((load32(a) ^ load32(b)) & firstThreeBytes) == 0;
}
inline bool sameFourBytes(const uint8_t* a, const uint8_t* b) { return load32(a) == load32(b); }

// The bits of an 8-byte load that hold its first six bytes.
constexpr uint64_t firstSixBytes =
    std::endian::native == std::endian::little ? 0x0000FFFFFFFFFFFFull : 0xFFFFFFFFFFFF0000ull;

inline bool sameSixBytes(const uint8_t* a, const uint8_t* b) { return ((load64(a) ^ load64(b)) & firstSixBytes) == 0; }

inline uint32_t hashOfThreeBytes(const uint8_t* bytes) {
    return ((load32(bytes) & firstThreeBytes) * 2654435761u) >> 16;
}
inline uint32_t hashOfFourBytes(const uint8_t* bytes) { return (load32(bytes) * 2246822519u) >> 16; }
inline uint32_t hashOfSixBytes(const uint8_t* bytes) {
    return static_cast<uint32_t>(((load64(bytes) & firstSixBytes) * 0x9E3779B97F4A7C15ull) >> 48);
}

// Asks for the cache line at `address` ahead of its use, where the compiler
// can; `forWriting` when it is going to be written.
template <bool forWriting = false>
inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, forWriting ? 1 : 0);
#else
    (void)address;
#endif
}

// How many positions ahead insertPosition asks for the head entries it will
// update: the tables are too large for the first-level cache, and their
// entries are reached in no order.
constexpr int32_t headsPrefetchDistance = 8;

// Index of the first differing byte of a and b from `from` on, or a value not
// below `limit` when they agree up to it. Compares eight bytes per step and
// may read up to seven bytes past `limit`.
inline int32_t firstDifference(const uint8_t* a, const uint8_t* b, int32_t from, int32_t limit) {
    int32_t i = from;
    while (i < limit) {
        uint64_t differing = load64(a + i) ^ load64(b + i);
        if (differing != 0) return i + (__builtin_ctzll(differing) >> 3);
        i += 8;
    }
    return i;
}

}  // namespace

LZ2min::LZ2min(int32_t window, int32_t chunk, int32_t chunksPerRead) {
    if (chunksPerRead < 1 || chunk > window || chunk < 1 || window > 0xFFFF) {
        throw std::invalid_argument("LZ2min::LZ2min - bad arguments.");
    }
    windowSize = window;
    chunkLength = chunk;
    readLength = chunk * chunksPerRead;
    bufferLength = window + readLength;
    // The head tables first, zeroed; the links and the data buffer need no
    // clearing: reset clears the spare bytes, and every link record is written
    // when its position is entered.
    const size_t headBytes = keyCount * sizeof(Head);
    const size_t hashBytes = hashCount * sizeof(uint32_t);
    // Links by position number, modulo a power of two not below the window.
    const uint32_t linkCount = std::bit_ceil(static_cast<uint32_t>(windowSize));
    linkMask = linkCount - 1;
    const size_t linkBytes = linkCount * sizeof(Link);
    const size_t zeroedBytes = headBytes + 3 * hashBytes;
    block = allocateBlock(zeroedBytes + linkBytes + static_cast<size_t>(bufferLength) + spareBytes, zeroedBytes);
    uint8_t* part = block;
    auto take = [&part](size_t bytes) {
        uint8_t* const start = part;
        part += bytes;
        return start;
    };
    heads = reinterpret_cast<Head*>(take(headBytes));
    hash3Heads = reinterpret_cast<uint32_t*>(take(hashBytes));
    hash4Heads = reinterpret_cast<uint32_t*>(take(hashBytes));
    hash6Heads = reinterpret_cast<uint32_t*>(take(hashBytes));
    links = reinterpret_cast<Link*>(take(linkBytes));
    buffer = take(static_cast<size_t>(bufferLength) + spareBytes);
}

LZ2min::~LZ2min() { std::free(block); }

int32_t LZ2min::reset(CrunchParameters&) {
    firstCall = true;
    slot = 1;
    endOfInput = false;
    pending = 0;
    lastReadLength = 0;
    position = windowSize;
    chunkBegin = windowSize;
    chunkEnd = windowSize;
    if (!headsClear) {
        std::fill(heads, heads + keyCount, Head{0, 0});
        std::fill(hash3Heads, hash3Heads + hashCount, 0u);
        std::fill(hash4Heads, hash4Heads + hashCount, 0u);
        std::fill(hash6Heads, hash6Heads + hashCount, 0u);
    }
    headsClear = false;
    entered = firstNumber;
    waiting3 = 0;
    waiting4 = 0;
    waiting6 = 0;
    std::memset(buffer + bufferLength, 0, spareBytes);
    return 0;
}

inline void LZ2min::chainByThreeBytes(Link& link, uint32_t number, const uint8_t* bytes) {
    uint32_t& head = hash3Heads[hashOfThreeBytes(bytes)];
    const uint32_t back = number - head;
    link.older3 = back > static_cast<uint32_t>(windowSize) ? 0 : static_cast<uint16_t>(back);
    head = number;
}

inline void LZ2min::chainByFourBytes(Link& link, uint32_t number, const uint8_t* bytes) {
    uint32_t& head = hash4Heads[hashOfFourBytes(bytes)];
    const uint32_t back = number - head;
    link.older4 = back > static_cast<uint32_t>(windowSize) ? 0 : static_cast<uint16_t>(back);
    head = number;
}

inline void LZ2min::chainBySixBytes(Link& link, uint32_t number, const uint8_t* bytes) {
    uint32_t& head = hash6Heads[hashOfSixBytes(bytes)];
    const uint32_t back = number - head;
    link.older6 = back > static_cast<uint32_t>(windowSize) ? 0 : static_cast<uint16_t>(back);
    head = number;
}

void LZ2min::chainWaitingPositions() {
    // Oldest first, so that every chain stays in entry order; a position
    // waits while its bytes reach past the one byte read beyond the block.
    const int32_t limit = windowSize + lastReadLength;
    auto linkOf = [&](int32_t back) -> Link& { return links[(entered - static_cast<uint32_t>(back)) & linkMask]; };
    auto numberOf = [&](int32_t back) { return entered - static_cast<uint32_t>(back); };
    for (; waiting3 > 0 && position - waiting3 + 2 <= limit; --waiting3) {
        chainByThreeBytes(linkOf(waiting3), numberOf(waiting3), buffer + position - waiting3);
    }
    for (; waiting4 > 0 && position - waiting4 + 3 <= limit; --waiting4) {
        chainByFourBytes(linkOf(waiting4), numberOf(waiting4), buffer + position - waiting4);
    }
    for (; waiting6 > 0 && position - waiting6 + 5 <= limit; --waiting6) {
        chainBySixBytes(linkOf(waiting6), numberOf(waiting6), buffer + position - waiting6);
    }
}

inline void LZ2min::insertPosition() {
    {
        // Up to the byte read beyond the block: the 8 bytes loaded from there
        // on are that byte and spare bytes, all defined and in the buffer.
        const uint8_t* const ahead = buffer + std::min(position + headsPrefetchDistance, windowSize + lastReadLength);
        prefetch<true>(&heads[ahead[0] << 8 | ahead[1]]);
        prefetch<true>(&hash3Heads[hashOfThreeBytes(ahead)]);
        prefetch<true>(&hash4Heads[hashOfFourBytes(ahead)]);
        prefetch<true>(&hash6Heads[hashOfSixBytes(ahead)]);
    }
    // The slot is taken from the oldest position; its chain links go stale.
    Head& head = heads[key];
    Link& link = links[entered & linkMask];
    link.ordinal = head.entered++;
    link.lengthHint = untouchedLengthHint;
    head.newest = static_cast<uint16_t>(slot);
    // Waiting positions come only at a block's end, where the bytes run out.
    const bool chainNow = waiting6 == 0 && position + 5 <= windowSize + lastReadLength;
    if (chainNow) {
        chainByThreeBytes(link, entered, buffer + position);
        chainByFourBytes(link, entered, buffer + position);
        chainBySixBytes(link, entered, buffer + position);
    } else {
        link.older3 = 0;
        link.older4 = 0;
        link.older6 = 0;
        ++waiting3;
        ++waiting4;
        ++waiting6;
    }
    ++entered;
    ++position;
    if (++slot > windowSize) slot = 1;
    if (!chainNow) chainWaitingPositions();
}

inline void LZ2min::enterPositions(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        key = static_cast<uint16_t>((key << 8) | buffer[position + 1]);
        insertPosition();
    }
}

int32_t LZ2min::nextChunk(CrunchParameters& parameters) {
    bool followsABlock = false;
    if (firstCall) {
        firstCall = false;
    } else if (pending == 0 && !endOfInput) {
        // Keep the last windowSize bytes of history and block as the new history.
        std::memmove(buffer, buffer + lastReadLength, static_cast<size_t>(windowSize));
        lastReadLength = 0;
        followsABlock = true;
    }

    if (pending == 0) {
        int32_t got = parameters.reader->read(buffer + windowSize, readLength + 1);
        if (got <= 0) return got;
        int32_t count = got;
        if (got == readLength + 1) {
            // The extra byte completes the key of the block's last position;
            // it is read again as the first byte of the next block.
            if (parameters.reader->seek(-1, seekFromCurrent) < 0) return -1;
            count = readLength;
        } else {
            // The key of the input's last position takes one byte past the
            // end; make it a defined one.
            endOfInput = true;
            std::memset(buffer + windowSize + count, 0, spareBytes);
        }
        lastReadLength = pending = count;
        position = windowSize;
        // The previous block's last positions, now just before windowSize,
        // have all the bytes their chains hash at last.
        if (followsABlock) chainWaitingPositions();
    }

    int32_t length = std::min(pending, chunkLength);
    chunkBegin = position;
    chunkEnd = position + length;
    key = buffer[position];

    if (length < shortestSearchedChunk) {
        parameters.tokenList->append(length, 0, buffer + position);
        enterPositions(length);
    } else {
        lazyParse(parameters);
    }
    pending -= length;
    return length;
}

void LZ2min::lazyParse(const CrunchParameters& parameters) {
    TokenList& tokens = *parameters.tokenList;
    const int32_t goodLength = parameters.goodMatchLength;
    const int32_t farthestShortMatch = parameters.maxShortMatchDistance;

    int32_t runStart = position;
    int32_t matchLength = 0;  // of the match found at the previous position
    int32_t matchDistance = 0;

    while (position < chunkEnd) {
        key = static_cast<uint16_t>((key << 8) | buffer[position + 1]);
        int32_t candidate = heads[key].newest;
        const int32_t lastLength = matchLength;
        const int32_t lastDistance = matchDistance;
        matchLength = 1;
        if (lastLength < goodLength) {
            findLongestMatch(parameters, matchLength, matchDistance, candidate);
        }

        bool taken;
        if (lastLength == 2) {
            taken = lastDistance <= farthestShortMatch;
        } else {
            taken = lastLength > 2 && lastLength >= matchLength;
        }

        if (taken) {
            const int32_t matchStart = position - 1;
            if (matchStart > runStart) tokens.append(matchStart - runStart, 0, buffer + runStart);
            tokens.append(lastDistance, lastLength, nullptr);
            if (candidate != 0) {
                // The record of the position now in that slot (a stale slot's newer tenant).
                const int32_t back = slot - candidate <= 0 ? slot - candidate + windowSize : slot - candidate;
                Link& hinted = links[(entered - static_cast<uint32_t>(back)) & linkMask];
                hinted.lengthHint = static_cast<uint16_t>(lastLength);
            }
            for (int32_t i = 0; i < lastLength - 2; ++i) {
                insertPosition();
                key = static_cast<uint16_t>((key << 8) | buffer[position + 1]);
            }
            runStart = position + 1;
            matchLength = 0;
        }
        insertPosition();
    }
    if (runStart < position) tokens.append(position - runStart, 0, buffer + runStart);
}

void LZ2min::findLongestMatch(const CrunchParameters& parameters, int32_t& bestLength, int32_t& bestDistance,
                              int32_t& bestSlot) {
    const int32_t room = std::min(position + parameters.maxMatchLength, chunkEnd) - position;
    const int32_t newest = bestSlot;
    // With no room for more than one byte, or no step allowed, there is nothing to find.
    if (room < 2 || newest == 0 || parameters.maxChainSteps <= 0) return;

    const uint8_t* const current = buffer + position;
    const int32_t window = windowSize;
    const int32_t slotNow = slot;
    int32_t distance = slotNow - newest;
    if (distance <= 0) distance += window;
    // The newest slot holds a position of another key once the key's last
    // position has left the window: then no position of the key is left.
    if (current[0] != current[-distance] || current[1] != current[1 - distance]) return;

    const int32_t goodLength = parameters.goodMatchLength;
    const uint32_t stepLimit = static_cast<uint32_t>(parameters.maxChainSteps);
    const uint16_t keyEntered = heads[key].entered;
    const Link* const table = links;
    const uint32_t mask = linkMask;
    const uint32_t now = entered;  // the current position's number
    int32_t length = bestLength;   // the best length, kept in a register

    // Tests one candidate, numbered `number`; true when the search ends with it.
    auto examine = [&](uint32_t number) {
        const int32_t back = static_cast<int32_t>(now - number);
        const uint8_t* const earlier = current - back;
        // Only a candidate that agrees at the best length can be longer.
        if (current[length] == earlier[length]) {
            const int32_t found = std::min(firstDifference(current, earlier, 2, room), room);
            if (found > length) {
                length = found;
                bestLength = found;
                bestDistance = back;
                bestSlot = slotNow - back <= 0 ? slotNow - back + window : slotNow - back;
                if (found >= goodLength || table[number & mask].lengthHint <= found) return true;
            }
        }
        // Once the best match fills all the room, no candidate can be longer.
        return length >= room;
    };
    // A candidate's rank in its key's chain (1 for the newest) passes the
    // step limit: the walk ends, as every further candidate ranks lower still.
    auto outranked = [&](const Link& candidate) {
        return static_cast<uint16_t>(keyEntered - candidate.ordinal) > stepLimit;
    };

    // The key's newest position agrees on two bytes, so it always gives a match.
    uint32_t point = now - static_cast<uint32_t>(distance);  // the walk point: the last candidate examined
    if (examine(point)) return;

    // A number out of the window, for a chain that ends.
    const uint32_t gone = now - static_cast<uint32_t>(window) - 1;
    // Where the walk goes on down the chain of one level (older): through the
    // walk point when it shares the level's bytes with the current position,
    // else from the head of the current position's hash, past the positions
    // not older than the walk point (other values of the same hash).
    auto startOf = [&](uint16_t Link::*older, uint32_t head, bool pointShares) {
        if (pointShares) {
            const uint32_t step = table[point & mask].*older;
            return step == 0 ? gone : point - step;
        }
        if (now - head > static_cast<uint32_t>(window)) return gone;
        uint32_t number = head;
        while (number >= point) {
            const uint32_t step = table[number & mask].*older;
            if (step == 0) return gone;
            number -= step;
        }
        return number;
    };
    // Walks one chain from the position numbered `number` on, testing the
    // candidates that share the level's bytes; true when the search has ended,
    // false when the best match has reached `leaveAt` bytes (the walk point is
    // then the best candidate) and the next level takes over.
    auto walk = [&](auto shares, uint16_t Link::*older, uint32_t number, int32_t leaveAt) {
        for (;;) {
            // Left the window, and all older ones too.
            if (now - number > static_cast<uint32_t>(window)) return true;
            const Link& candidate = table[number & mask];
            // The next link is asked for before this candidate's tests.
            const uint32_t step = candidate.*older;
            const uint8_t* const earlier = current - (now - number);
            prefetch(&table[(number - step) & mask]);
            // As a number: past the chain's end the address may lie before the buffer.
            prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(earlier) - step));
            if (shares(current, earlier)) {
                if (outranked(candidate)) return true;
                if (examine(number)) return true;
                if (length >= leaveAt) {
                    point = number;
                    return false;
                }
            }
            if (step == 0) return true;
            number -= step;
        }
    };

    // After the newest position only candidates that share the third byte
    // can be longer; with a best match of 3 or 4 bytes only those that share
    // the fourth byte too; from 5 bytes on only those that share six bytes.
    if (length < 3) {
        const uint32_t start =
            startOf(&Link::older3, hash3Heads[hashOfThreeBytes(current)], current[2] == current[2 - distance]);
        if (walk(sameThreeBytes, &Link::older3, start, 3)) return;
    }
    if (length < 5) {
        const uint32_t start = startOf(&Link::older4, hash4Heads[hashOfFourBytes(current)], length >= 4);
        if (walk(sameFourBytes, &Link::older4, start, 5)) return;
    }
    const uint32_t start = startOf(&Link::older6, hash6Heads[hashOfSixBytes(current)], length >= 6);
    walk(sameSixBytes, &Link::older6, start, std::numeric_limits<int32_t>::max());
}
