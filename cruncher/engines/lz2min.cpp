#include "engines/lz2min.h"

#include <algorithm>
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
        // Nothing needs clearing here: reset clears the heads and the spare
        // bytes, and every link is written when its slot is handed out.
        buffer = new uint8_t[static_cast<size_t>(bufferLength) + spareBytes];
        heads = new Head[keyCount];
        const size_t slots = static_cast<size_t>(windowSize) + 1;
        links.older = new uint16_t[3 * slots];
        links.lengthHint = links.older + slots;
        links.key = links.lengthHint + slots;
    } catch (const std::bad_alloc&) {
        delete[] links.older;
        delete[] heads;
        delete[] buffer;
        throw;
    } catch (...) {
        std::cerr << "Unknown exception inside LZ2min::LZ2min()" << std::endl;
    }
}

LZ2min::~LZ2min() {
    delete[] links.older;
    delete[] heads;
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
    std::fill(heads, heads + keyCount, Head{0, 0});
    std::memset(buffer + bufferLength, 0, spareBytes);
    return 0;
}

inline void LZ2min::insertPosition() {
    if (slotsUsed < windowSize) {
        ++slotsUsed;
    } else {
        // The slot is taken from the oldest position; its chain link stays stale.
        --heads[links.key[slot]].count;
    }
    Head& head = heads[key];
    links.older[slot] = head.newest;
    links.lengthHint[slot] = untouchedLengthHint;
    links.key[slot] = key;
    head.newest = static_cast<uint16_t>(slot);
    ++head.count;
    ++position;
    if (++slot > windowSize) slot = 1;
}

inline void LZ2min::enterPositions(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        key = static_cast<uint16_t>((key << 8) | buffer[position + 1]);
        insertPosition();
    }
}

int32_t LZ2min::nextChunk(CrunchParameters& parameters) {
    if (firstCall) {
        firstCall = false;
    } else if (pending == 0 && !endOfInput) {
        // Keep the last windowSize bytes of history and block as the new history.
        std::memmove(buffer, buffer + lastReadLength, static_cast<size_t>(windowSize));
        lastReadLength = 0;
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
            links.lengthHint[candidate] = static_cast<uint16_t>(lastLength);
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
    const int32_t goodLength = parameters.goodMatchLength;
    const int32_t limit = std::min(position + parameters.maxMatchLength, chunkEnd);
    const int32_t room = limit - position;
    const uint8_t* const current = buffer + position;

    int32_t steps = std::min<int32_t>(heads[key].count, parameters.maxChainSteps);
    int32_t s = bestSlot;
    // Once the best match fills all the room, no candidate can be longer.
    while (s > 0 && steps > 0 && bestLength < room) {
        --steps;
        int32_t distance = slot - s;
        if (distance <= 0) distance += windowSize;
        const uint8_t* const earlier = current - distance;
        // Only a candidate that agrees at the best length can be longer.
        if (current[bestLength] == earlier[bestLength]) {
            int32_t length = std::min(firstDifference(current, earlier, 2, room), room);
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                bestSlot = s;
                if (bestLength >= goodLength || links.lengthHint[s] <= bestLength) break;
            }
        }
        s = links.older[s];
    }
}
