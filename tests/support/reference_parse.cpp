/*
 * Cuts the input into chunks of at most chunkLength bytes and parses each one into tokens, where
 * {count, 0} is a run of literals and {distance, length} is a match. Positions are chained by the
 * two-byte key that starts at them: newest[key] holds the latest slot for a key, older[slot] links
 * back to earlier slots, and count[key] counts the live slots of that key. Slots cycle through
 * 1..windowSize, and 0 ends a chain. Matching is lazy: a match found at one position is emitted
 * only after the next position's search fails to beat it.
 */
#include "support/reference_parse.h"

#include <algorithm>

namespace {

class ReferenceParser {
public:
    // newest and count have one entry for each possible 16-bit key; the per-slot tables have
    // windowSize+1 entries because slot 0 is never used.
    ReferenceParser(const std::vector<uint8_t>& input, const ParseSettings& settings)
        : s(settings),
          data(input),
          newest(65536, 0),
          count(65536, 0),
          older(settings.windowSize + 1, 0),
          lengthHint(settings.windowSize + 1, 0),
          keys(settings.windowSize + 1, 0) {
        size = static_cast<int32_t>(input.size());
        data.resize(input.size() + 16, 0);  // the byte past the end reads as 0
    }

    // Each chunk ends windowSize-independently at min(position + chunkLength, size); for example,
    // 40000 bytes with chunkLength 16128 give chunks of 16128, 16128 and 7744 bytes.
    std::vector<std::vector<ParseShape>> run() {
        std::vector<std::vector<ParseShape>> chunks;
        while (position < size) {
            const int32_t end = position + std::min(s.chunkLength, size - position);
            chunks.push_back(parseChunk(end));
        }
        return chunks;
    }

private:
    // Once the window is full, the reused slot still counts toward its old key, so that count
    // drops before the slot is relinked at the head of the current key's chain.
    void insert() {
        if (used < s.windowSize) {
            ++used;
        } else {
            --count[keys[slot]];
        }
        older[slot] = newest[key];
        lengthHint[slot] = 0x8000;
        keys[slot] = key;
        newest[key] = slot;
        ++count[key];
        ++position;
        if (++slot > s.windowSize) slot = 1;
    }

    // Builds the key from the bytes at position and position+1, so bytes 0x41 0x42 give the key
    // 0x4142.
    void nextKey() { key = ((key << 8) | data[position + 1]) & 0xFFFF; }

    std::vector<ParseShape> parseChunk(int32_t end) {
        std::vector<ParseShape> tokens;
        const int32_t length = end - position;
        key = data[position];
        // A short chunk becomes a single literal token, but its positions are still inserted so
        // that later chunks can match against them.
        if (length < 64) {
            tokens.push_back({length, 0});
            for (int32_t i = 0; i < length; ++i) {
                nextKey();
                insert();
            }
            return tokens;
        }
        int32_t runStart = position;
        int32_t m = 0;
        int32_t d = 0;
        while (position < end) {
            nextKey();
            int32_t candidate = newest[key];
            const int32_t lastLength = m;
            const int32_t lastDistance = d;
            m = 1;
            if (lastLength < s.goodMatchLength) search(end, m, d, candidate);
            bool taken = false;
            // A pending 2-byte match is taken only when it is close enough; a longer one is taken
            // unless the current position found a strictly longer match.
            if (lastLength == 2) {
                taken = lastDistance <= s.maxShortMatchDistance;
            } else if (lastLength > 2) {
                taken = lastLength >= m;
            }
            if (taken) {
                // The pending match starts at position-1, so the literals stop there. With
                // lastLength 5 at position 10, the match covers 9..13, and runStart becomes 14
                // after the final insert.
                if (position - 1 > runStart) tokens.push_back({position - 1 - runStart, 0});
                tokens.push_back({lastDistance, lastLength});
                lengthHint[candidate] = lastLength;
                for (int32_t i = 0; i < lastLength - 2; ++i) {
                    insert();
                    nextKey();
                }
                runStart = position + 1;
                m = 0;
            }
            insert();
        }
        if (runStart < position) tokens.push_back({position - runStart, 0});
        return tokens;
    }

    // Walks every candidate of the key's chain, up to the step limit.
    void search(int32_t end, int32_t& m, int32_t& d, int32_t& best) {
        // The walk is capped by how many live slots hold this key, and a match may not reach past
        // maxMatchLength or the end of the chunk.
        int32_t steps = std::min(count[key], s.maxChainSteps);
        const int32_t limit = std::min(position + s.maxMatchLength, end);
        int32_t candidate = best;
        while (candidate > 0 && steps > 0) {
            --steps;
            int32_t distance = slot - candidate;
            if (distance <= 0) distance += s.windowSize;
            const int32_t q = position - distance;
            // Checks byte m first, so a candidate that cannot beat the current best is skipped
            // cheaply; the first two bytes already agree through the key.
            if (data[position + m] == data[q + m]) {
                int32_t i = 2;
                while (position + i < limit && data[position + i] == data[q + i]) ++i;
                const int32_t length = std::min(i, limit - position);
                if (length > m) {
                    m = length;
                    d = distance;
                    best = candidate;
                    if (m >= s.goodMatchLength || lengthHint[candidate] <= m) break;
                }
            }
            candidate = older[candidate];
        }
    }

    ParseSettings s;
    std::vector<uint8_t> data;
    int32_t size = 0;
    std::vector<int32_t> newest, count, older, lengthHint, keys;
    int32_t position = 0;
    int32_t slot = 1;
    int32_t used = 0;
    int32_t key = 0;
};

}  // namespace

std::vector<std::vector<ParseShape>> referenceParse(const std::vector<uint8_t>& input, const ParseSettings& settings) {
    return ReferenceParser(input, settings).run();
}
