// The layout of the 1128-byte FXE header and its built-in template.
#pragma once

#include <array>
#include <cstdint>

#include "container/fxe_header.h"

// Field offsets and sizes; every number in the header is 32-bit little-endian.
inline constexpr int32_t fxeMagicOffset = 0;        // "fxe "
inline constexpr int32_t fxeProgramSizeOffset = 4;  // bytes after the header
inline constexpr int32_t fxeInfoSizeOffset = 8;     // always fxeInfoSize
inline constexpr int32_t fxeTitleOffset = 12;
inline constexpr int32_t fxeTextFieldSize = 32;  // title and author
inline constexpr int32_t fxeAuthorOffset = 44;
inline constexpr int32_t fxeSignatureOffset = 76;  // "**MarbleMiller**"
inline constexpr int32_t fxeSignatureSize = 16;
inline constexpr int32_t fxeIconOffset = 92;
inline constexpr int32_t fxeProgramSizeCopyOffset = 1116;
inline constexpr int32_t fxeFixedWordOffset = 1120;  // always 4
inline constexpr int32_t fxeEndWordOffset = 1124;    // always 0xFFFFFFFF

inline constexpr uint32_t fxeInfoSize = 1108;  // offset 12 up to and including the size copy
inline constexpr uint32_t fxeFixedWord = 4;
inline constexpr uint32_t fxeEndWord = 0xFFFFFFFF;

// The icon: 32x32 palette indices stored column by column from the left,
// each column from its bottom pixel up; byte column * 32 + rowFromBottom.
inline constexpr int32_t iconSide = 32;
inline constexpr int32_t iconSize = iconSide * iconSide;

using FxeHeaderImage = std::array<uint8_t, fxeHeaderSize>;
using IconImage = std::array<uint8_t, iconSize>;

// Magic, info size, signature, both fixed words and the default icon; both
// size fields, title and author zero. writeHeader starts from a copy of it.
extern const FxeHeaderImage fxeTemplate;
