// A parse as a list of FXE3 items, independent of the literal and position
// context settings, so that one parse can be coded with several settings.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engines/fxe3/fxe3_model.h"

namespace fxe3 {

struct Item {
    enum Kind : uint8_t { literal, match, rep, shortRep };
    Kind kind;
    uint8_t repIndex;  // rep: 0..3
    uint16_t len;      // match, rep: 2..273; literal, shortRep: 1
    uint32_t dist;     // match: the coded distance (dist + 1 bytes back)
};

// Codes the items from position 0; calls `progress` (when set) with the
// bytes covered, about every 64 KB.
void codeItems(ItemCoder& coder, const std::vector<Item>& items, const std::function<void(uint32_t)>& progress = {});

// The size in bytes of the range-coded data of `items` with `settings`.
uint64_t codedSize(const uint8_t* data, const std::vector<Item>& items, const Settings& settings);

}  // namespace fxe3
