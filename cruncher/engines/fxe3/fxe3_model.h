// The FXE3 coding model on the encoder's side (docs/fxe3.md, "Model"): the
// probability variables, the state machine, the repeated distances, and an
// item coder that sends literals, matches, rep matches and short reps through
// the range encoder exactly as the decoder reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engines/fxe3/fxe3_range_encoder.h"

namespace fxe3 {

constexpr int32_t stateCount = 12;
constexpr int32_t literalStates = 7;  // state < 7: the last item was a literal
constexpr uint32_t minMatch = 2;
constexpr uint32_t maxMatch = 273;
constexpr int32_t posStatesMax = 16;
constexpr int32_t lenToPosStates = 4;
constexpr int32_t distSlotBits = 6;
constexpr int32_t endPosModelIndex = 14;
constexpr uint32_t fullDistances = 128;
constexpr int32_t alignBits = 4;
constexpr uint32_t alignSize = 16;
constexpr int32_t repCount = 4;

// A literal coder: the plain tree (0x100), the tree after a match, by the
// bit of the byte at rep0 (0x200 from 0x100), and the same after a literal
// (0x200 from 0x300).
constexpr uint32_t literalCoderSize = 0x500;
constexpr uint32_t afterMatchTrees = 0x100;
constexpr uint32_t afterLiteralTrees = 0x300;

// The byte a literal is coded against: the one rep0 + 1 back, 0 before the
// program's start (at position 0 only, since every distance comes from a
// match that lay within the program).
inline uint32_t matchByteAt(const uint8_t* data, uint32_t pos, uint32_t rep0) {
    return pos > rep0 ? data[pos - rep0 - 1] : 0;
}

// Filter, literal context bits, literal position bits, position bits.
struct Settings {
    uint8_t filter = 0;  // 0 none, 1 ARM, 2 Thumb
    uint8_t lc = 0;
    uint8_t lp = 0;
    uint8_t pb = 0;

    uint8_t headerByte() const { return static_cast<uint8_t>(lc | (lp << 3) | (pb << 5)); }
    // The stream's first byte without the transform flags: the filter and
    // the flag of the second model, which every stream this encoder writes
    // has.
    uint8_t firstByte() const { return static_cast<uint8_t>(filter | secondModelFlag); }
    static constexpr uint8_t secondModelFlag = 0x80;
    bool operator==(const Settings&) const = default;
};

struct LengthProbs {
    uint16_t choice;
    uint16_t choice2;
    uint16_t low[posStatesMax][8];
    uint16_t mid[posStatesMax][8];
    uint16_t high[256];
};

struct Probs {
    uint16_t isMatch[stateCount][posStatesMax];
    uint16_t isRep[stateCount];
    uint16_t isRep0[stateCount];
    uint16_t isRep0Long[stateCount][posStatesMax];
    uint16_t isRep1[stateCount];
    uint16_t isRep2[stateCount];
    uint16_t distSlot[lenToPosStates][1 << distSlotBits];
    uint16_t distSpecial[115];
    uint16_t align[alignSize];
    LengthProbs matchLen;
    LengthProbs repLen;
};

inline uint32_t stateAfterLiteral(uint32_t s) { return s < 4 ? 0 : (s < 10 ? s - 3 : s - 6); }
inline uint32_t stateAfterMatch(uint32_t s) { return s < 7 ? 7 : 10; }
inline uint32_t stateAfterRep(uint32_t s) { return s < 7 ? 8 : 11; }
inline uint32_t stateAfterShortRep(uint32_t s) { return s < 7 ? 9 : 11; }

inline uint32_t lenToPosState(uint32_t len) { return len - 2 < 3 ? len - 2 : 3; }

// The distance slot of a distance (the coded value, "d + 1 bytes back").
inline uint32_t distSlotOf(uint32_t dist) {
    if (dist < 4) return dist;
    const uint32_t top = 31 - static_cast<uint32_t>(__builtin_clz(dist));
    return 2 * top + ((dist >> (top - 1)) & 1);
}

// The whole coder state that a parse must know: probabilities, literal
// tables, the state and the repeated distances.
struct CoderState {
    CoderState(const Settings& settings);

    Settings settings;
    uint32_t pbMask;
    uint32_t lpMask;
    Probs probs;
    std::vector<uint16_t> literal;  // literalCoderSize per literal context
    uint32_t state = 0;
    uint32_t reps[repCount] = {0, 0, 0, 0};

    uint16_t* literalProbs(uint32_t pos, uint32_t prevByte) { return literal.data() + literalOffset(pos, prevByte); }
    const uint16_t* literalProbs(uint32_t pos, uint32_t prevByte) const {
        return literal.data() + literalOffset(pos, prevByte);
    }
    size_t literalOffset(uint32_t pos, uint32_t prevByte) const {
        return size_t{literalCoderSize} * (((pos & lpMask) << settings.lc) + (prevByte >> (8 - settings.lc)));
    }
};

// Codes items of the model into a range encoder, keeping CoderState current.
// `data` is the (filtered) input; positions index it.
class ItemCoder {
public:
    ItemCoder(const Settings& settings, const uint8_t* data, std::vector<uint8_t>& out);

    void literal(uint32_t pos);
    // A match with a new distance `dist` (the coded value: dist + 1 bytes back).
    void match(uint32_t pos, uint32_t dist, uint32_t len);
    // A rep match with reps[repIndex] (0..3).
    void rep(uint32_t pos, uint32_t repIndex, uint32_t len);
    void shortRep(uint32_t pos);
    void finish() { rc.flush(); }

    CoderState& coder() { return cs; }
    const CoderState& coder() const { return cs; }
    // Items coded with a new distance since construction.
    uint32_t matchCount() const { return matches; }

private:
    void length(LengthProbs& probs, uint32_t len, uint32_t posState);

    CoderState cs;
    const uint8_t* data;
    RangeEncoder rc;
    uint32_t matches = 0;
};

}  // namespace fxe3
