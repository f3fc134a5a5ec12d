// The built-in tables of known bios, menu and firmware versions: 8 rows each,
// a checksum and a zero-padded 32-byte name; unused rows hold 0 and "".
#pragma once

#include <cstdint>

namespace romsplice {

constexpr int knownVersionRows = 8;
constexpr int versionNameSize = 32;

extern const uint32_t bioscrc[knownVersionRows];
extern const char biosnames[knownVersionRows][versionNameSize];

// The menu and firmware tables share the names in `fwname`, row by row.
extern const uint32_t menucrc[knownVersionRows];
extern const uint32_t fwcrc[knownVersionRows];
extern const char fwname[knownVersionRows][versionNameSize];

}  // namespace romsplice
