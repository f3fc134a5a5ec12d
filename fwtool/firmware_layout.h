// Format: docs/firmware-image.md
// Layout of a firmware image: the 32 KB bios, the menu length word, then
// the menu program (a GXB file) byte for byte; the rest is free.
#pragma once

#include <cstdint>

namespace romsplice {

constexpr int32_t imageSize = 0x80000;                           // 524288, the whole image buffer
constexpr int32_t biosSize = 0x8000;                             // 32768, the bios part
constexpr int32_t menuLengthOffset = 0x8000;                     // the 32-bit little-endian menu length
constexpr int32_t menuOffset = 0x8004;                           // the menu program itself
constexpr int32_t menuRoom = imageSize - menuOffset;             // 491516, the longest menu that fits
constexpr int32_t menuFileLimit = imageSize - menuLengthOffset;  // 491520, the size limit for link
constexpr int32_t menuAreaSize = imageSize - menuLengthOffset;   // what the menu checksum covers

}  // namespace romsplice
