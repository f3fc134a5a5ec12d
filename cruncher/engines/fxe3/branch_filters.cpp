/*
 * Turns branch target fields between relative and absolute form in place, for ARM words and Thumb
 * halfword pairs, and counts the places each filter would touch. Each filter leaves unchanged the
 * bits that identify a place, so undo finds exactly the places that apply changed and restores
 * them modulo 2^24 or 2^22.
 */
#include "engines/fxe3/branch_filters.h"

namespace fxe3 {

namespace {

void armFilter(uint8_t* data, uint32_t length, bool apply) {
    // Testing length first keeps length - 4 from wrapping around on unsigned inputs shorter than 4
    // bytes.
    for (uint32_t i = 0; length >= 4 && i <= length - 4; i += 4) {
        if (data[i + 3] != 0xEB) continue;
        uint32_t v = data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16);
        // Example: a field of 0x000010 at offset 0x100 becomes 0x000050 on apply, since 0x100 / 4
        // is 0x40.
        v = (apply ? v + (i >> 2) : v - (i >> 2)) & 0xFFFFFF;
        data[i] = static_cast<uint8_t>(v);
        data[i + 1] = static_cast<uint8_t>(v >> 8);
        data[i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

bool isThumbPair(const uint8_t* p) { return (p[1] & 0xF8) == 0xF0 && (p[3] & 0xF8) == 0xF8; }

void thumbFilter(uint8_t* data, uint32_t length, bool apply) {
    uint32_t i = 0;
    while (length >= 4 && i <= length - 4) {
        if (!isThumbPair(data + i)) {
            i += 2;
            continue;
        }
        const uint32_t high = (data[i] | (uint32_t{data[i + 1]} << 8)) & 0x7FF;
        const uint32_t low = (data[i + 2] | (uint32_t{data[i + 3]} << 8)) & 0x7FF;
        uint32_t v = (high << 11) | low;
        v = (apply ? v + (i >> 1) : v - (i >> 1)) & 0x3FFFFF;
        data[i] = static_cast<uint8_t>(v >> 11);
        // Only the 3 low bits of bytes 1 and 3 change, so isThumbPair still matches for undo.
        data[i + 1] = static_cast<uint8_t>((data[i + 1] & 0xF8) | ((v >> 19) & 7));
        data[i + 2] = static_cast<uint8_t>(v);
        data[i + 3] = static_cast<uint8_t>((data[i + 3] & 0xF8) | ((v >> 8) & 7));
        // Skipping the whole pair keeps its second halfword from starting another pair;
        // countThumbBranches scans the same way.
        i += 4;
    }
}

}  // namespace

void applyArmFilter(uint8_t* data, uint32_t length) { armFilter(data, length, true); }
void undoArmFilter(uint8_t* data, uint32_t length) { armFilter(data, length, false); }
void applyThumbFilter(uint8_t* data, uint32_t length) { thumbFilter(data, length, true); }
void undoThumbFilter(uint8_t* data, uint32_t length) { thumbFilter(data, length, false); }

uint32_t countArmBranches(const uint8_t* data, uint32_t length) {
    uint32_t count = 0;
    for (uint32_t i = 0; length >= 4 && i <= length - 4; i += 4) count += data[i + 3] == 0xEB;
    return count;
}

uint32_t countThumbBranches(const uint8_t* data, uint32_t length) {
    uint32_t count = 0;
    uint32_t i = 0;
    while (length >= 4 && i <= length - 4) {
        if (isThumbPair(data + i)) {
            ++count;
            i += 4;
        } else {
            i += 2;
        }
    }
    return count;
}

}  // namespace fxe3
