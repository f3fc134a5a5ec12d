/*
 * Computes three checksums of biosmem into shared globals, which the identify functions then look
 * up in the known-version tables, so makechksum must run after the image is loaded and before the
 * three identify calls.
 */
#include "identification.h"

#include "console.h"
#include "crc32.h"
#include "firmware_state.h"
#include "known_versions.h"

namespace romsplice {

uint32_t checksum = 0;
uint32_t bioschecksum = 0;
uint32_t menuchecksum = 0;

int32_t makechksum() {
    checksum = CRC32(biosmem, imageSize);
    if (verbose) say("firmware checksum: %08x\n", static_cast<unsigned>(checksum));
    bioschecksum = CRC32(biosmem, biosSize);
    if (verbose) say("bios checksum:     %08x\n", static_cast<unsigned>(bioschecksum));
    // The menu range starts at the length word and runs to the buffer's end, 0x80000 - 0x8000 =
    // 491520 bytes, so the free bytes after the menu count too.
    menuchecksum = CRC32(biosmem + menuLengthOffset, menuAreaSize);
    if (verbose) say("menu checksum:     %08x\n", static_cast<unsigned>(menuchecksum));
    return 0;
}

namespace {

// `label` already holds the padding up to the name column.
void identify(const char* label, uint32_t value, const uint32_t (&checksums)[knownVersionRows],
              const char (&names)[knownVersionRows][versionNameSize]) {
    bool matched = false;
    for (int row = 0; row < knownVersionRows; ++row) {
        // Every matching row prints, so a value found in two rows gives two lines.
        if (checksums[row] != value) continue;
        say("%s%s\n", label, names[row]);
        matched = true;
    }
    if (!matched) say("%sunknown\n", label);
}

}  // namespace

int32_t fwidentify() {
    identify("firmware: ", checksum, fwcrc, fwname);
    return 0;
}

int32_t biosidentify() {
    identify("bios:     ", bioschecksum, bioscrc, biosnames);
    return 0;
}

int32_t menuidentify() {
    identify("menu:     ", menuchecksum, menucrc, fwname);
    return 0;
}

}  // namespace romsplice
