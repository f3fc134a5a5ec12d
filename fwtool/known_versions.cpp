/*
 * Fixed tables of checksums and names, read by row index: a bios row pairs with the same row of
 * biosnames, and a menu or firmware row with the same row of fwname.
 */
#include "known_versions.h"

namespace romsplice {

// The last four rows are unused and hold 0, yet identify still compares against them.
const uint32_t bioscrc[knownVersionRows] = {
    0xE9D46B01u, 0xCEE212F2u, 0x7C56F799u, 0xB83183CBu, 0, 0, 0, 0,
};

const char biosnames[knownVersionRows][versionNameSize] = {
    "korean v1.0.0 (by Gridpeak)",
    "korean v1.5.6 (by Gridpeak)",
    "english v1.5.7 (by Gridpeak)",
    "altrom v0.2 (by Quokka)",
    "",
    "",
    "",
    "",
};

const uint32_t menucrc[knownVersionRows] = {
    0x594ED554u, 0x978F7F75u, 0xD5E0B564u, 0x62884396u, 0xCF409805u, 0, 0, 0,
};

const uint32_t fwcrc[knownVersionRows] = {
    0x266DA536u, 0x99804E37u, 0x4E1CA9BCu, 0x6C8772D4u, 0x57C0FCEEu, 0, 0, 0,
};

const char fwname[knownVersionRows][versionNameSize] = {
    "korean v1.0.0 (by Gridpeak)",
    "korean v1.5.6 (by Gridpeak)",
    "english v1.5.7 (by Gridpeak)",
    "korean v1.5.6 (Lumenhook Patch)",
    "altrom v0.2 (by Quokka)",
    "",
    "",
    "",
};

}  // namespace romsplice
