#include "engines/lz2min.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>

#include "engines/token_list.h"
#include "streams/stream_interfaces.h"

namespace {

constexpr int32_t keyCount = 65536;
constexpr int32_t spareBytes = 8;
constexpr int32_t shortestSearchedChunk = 64;
constexpr uint16_t untouchedLengthHint = 0x8000;

template <typename T>
T* allocateZeroed(size_t count) {
    void* memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
}

inline uint64_t load64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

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
    try {
        // The data buffer and the links need no clearing: reset clears the
        // spare bytes, and every link is written when its slot is handed out.
        // The heads come zeroed from the system, so that a small input touches
        // only the few pages of them it uses.
        buffer = new uint8_t[static_cast<size_t>(bufferLength) + spareBytes];
        heads = allocateZeroed<Head>(keyCount);
        hashHeads = allocateZeroed<uint32_t>(hashCount);
        links = new Link[static_cast<size_t>(windowSize) + 1];
    } catch (const std::bad_alloc&) {
        delete[] links;
        std::free(hashHeads);
        std::free(heads);
        delete[] buffer;
        throw;
    } catch (...) {
        std::cerr << "Unknown exception inside LZ2min::LZ2min()" << std::endl;
    }
}

LZ2min::~LZ2min() {
    delete[] links;
    std::free(hashHeads);
    std::free(heads);
    delete[] buffer;
}

int32_t LZ2min::reset(CrunchParameters&) {
    firstCall = true;
    slot = 1;
    endOfInput = false;
    pending = 0;
    lastReadLength = 0;
    position = windowSize;
    chunkBegin = windowSize;
    chunkEnd = windowSize;
    slotsUsed = 0;
    if (!headsClear) {
        std::fill(heads, heads + keyCount, Head{0, 0, 0});
        std::fill(hashHeads, hashHeads + hashCount, 0u);
    }
    headsClear = false;
    entered = 0;
    unchainedSlot = 0;
    std::memset(buffer + bufferLength, 0, spareBytes);
    return 0;
}

inline void LZ2min::insertPosition() {
    if (slotsUsed < windowSize) {
        ++slotsUsed;
    } else {
        // The slot is taken from the oldest position; its chain link stays stale.
        --heads[links[slot].key].count;
    }
    Head& head = heads[key];
    links[slot].ordinal = head.entered++;
    links[slot].lengthHint = untouchedLengthHint;
    links[slot].key = key;
    head.newest = static_cast<uint16_t>(slot);
    ++head.count;
    if (position + 2 <= windowSize + lastReadLength) {
        chainByThreeBytes(slot, entered, buffer + position);
    } else {
        // Its third byte is not read yet (or lies past the input's end).
        unchainedSlot = slot;
        unchainedNumber = entered;
    }
    ++entered;
    ++position;
    if (++slot > windowSize) slot = 1;
}

namespace {

inline uint32_t hashOfThreeBytes(const uint8_t* bytes) {
    const uint32_t value = static_cast<uint32_t>(bytes[0]) << 16 | static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
    return (value * 2654435761u) >> 16;
}

}  // namespace

inline void LZ2min::chainByThreeBytes(int32_t slotOfIt, uint32_t number, const uint8_t* bytes) {
    uint32_t& head = hashHeads[hashOfThreeBytes(bytes)];
    links[slotOfIt].older = head;
    head = number + 1;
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
        if (followsABlock && unchainedSlot != 0 && count >= 2) {
            // The previous block's last position, now at windowSize - 1, has
            // its third byte at last. Nothing was entered after it.
            chainByThreeBytes(unchainedSlot, unchainedNumber, buffer + windowSize - 1);
        }
        unchainedSlot = 0;
        lastReadLength = pending = count;
        position = windowSize;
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
            links[candidate].lengthHint = static_cast<uint16_t>(lastLength);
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
    const int32_t rankLimit = std::min<int32_t>(heads[key].count, parameters.maxChainSteps);
    // With no room for more than one byte, or no live position of the key, there is nothing to find.
    if (room < 2 || rankLimit <= 0) return;

    const int32_t goodLength = parameters.goodMatchLength;
    const uint8_t* const current = buffer + position;

    // Tests one candidate; true when the search ends with it.
    auto examine = [&](int32_t candidateSlot, int32_t distance) {
        const uint8_t* const earlier = current - distance;
        // Only a candidate that agrees at the best length can be longer.
        if (current[bestLength] == earlier[bestLength]) {
            const int32_t length = std::min(firstDifference(current, earlier, 2, room), room);
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                bestSlot = candidateSlot;
                if (bestLength >= goodLength || links[candidateSlot].lengthHint <= bestLength) return true;
            }
        }
        // Once the best match fills all the room, no candidate can be longer.
        return bestLength >= room;
    };

    // The key's newest position agrees on two bytes, so it always gives a match.
    const int32_t newest = bestSlot;
    int32_t distance = slot - newest;
    if (distance <= 0) distance += windowSize;
    if (examine(newest, distance)) return;

    // Further candidates must agree on the third byte as well; they are the
    // positions of this key, older than the newest one, that share the
    // 3-byte chain, each as far down the key's chain as its rank says.
    const uint32_t newestNumber = entered - static_cast<uint32_t>(distance);
    // When the newest position shares the third byte, the 3-byte chain runs
    // through it, and everything before it there is newer (other 3-byte
    // values of the same hash, which the walk would pass over): start behind it.
    const uint32_t keyEntered = heads[key].entered;
    uint32_t link = current[2] == current[2 - distance] ? links[newest].older : hashHeads[hashOfThreeBytes(current)];
    while (link != 0) {
        const uint32_t number = link - 1;
        const uint32_t back = entered - number;
        if (back > static_cast<uint32_t>(windowSize)) break;  // left the window, and all older ones too
        int32_t candidateSlot = slot - static_cast<int32_t>(back);
        if (candidateSlot <= 0) candidateSlot += windowSize;
        link = links[candidateSlot].older;
        if (number >= newestNumber) continue;
        if (links[candidateSlot].key != key || current[2] != current[2 - static_cast<int32_t>(back)]) continue;
        if (keyEntered - links[candidateSlot].ordinal > static_cast<uint32_t>(rankLimit)) break;
        if (examine(candidateSlot, static_cast<int32_t>(back))) return;
    }
}
