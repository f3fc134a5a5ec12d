// Format: docs/crunched-data.md
// Where the parts of a file that pressling wrote lie: the FXE header (FXE
// output only), the decruncher stub, and the crunched data. A file is taken
// for pressling's output by its frame alone, which every version's stubs
// share: the stub's first words (a branch to offset 64, the load address,
// equal code-end and data-start words, the two fixed GXB words) and the
// crunched-data magic "FXP" and an algorithm digit right behind the stub.
// Whether the stub is one that this version writes, and whether the data
// decodes, is for the file check to find out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/memory_map.h"

enum class CrunchedKind { fxe, gxb, bare };

struct CrunchedLayout {
    CrunchedKind kind;
    int algorithm;      // the digit of the crunched data's magic: 0, 2 or 3
    size_t headerSize;  // 1128 for FXE output, else 0; the stub starts here
    size_t stubLength;  // 0 for bare crunched data
    size_t dataOffset;  // where the crunched data starts in the file
};

// Where the handheld loads a program, and so the stub.
inline constexpr uint32_t stubLoadAddress = ramBase;

// The layout of pressling's output, from the file's first bytes (the FXE
// header, the stub and 8 bytes of crunched data suffice); nothing when the
// bytes do not have the frame.
std::optional<CrunchedLayout> recogniseCrunched(const uint8_t* bytes, size_t size);

// True when the bytes start with the FXE magic "fxe ".
bool hasFxeMagic(const uint8_t* bytes, size_t size);

// The name of an algorithm's format: "FXE0", "FXE2", "FXE3".
const char* formatName(int algorithm);
