// The tables of known versions and the identification lines printed from
// the three checksums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crc32.h"
#include "identification.h"
#include "known_versions.h"

using namespace romsplice;

namespace {

struct KnownVersion {
    const char* name;
    uint32_t bios, menu, firmware;
};

// The five known firmware releases; the patched one keeps the bios of its base.
const std::vector<KnownVersion> releases = {
    {"korean v1.0.0 (by Gridpeak)", 0xE9D46B01u, 0x594ED554u, 0x266DA536u},
    {"korean v1.5.6 (by Gridpeak)", 0xCEE212F2u, 0x978F7F75u, 0x99804E37u},
    {"english v1.5.7 (by Gridpeak)", 0x7C56F799u, 0xD5E0B564u, 0x4E1CA9BCu},
    {"korean v1.5.6 (Lumenhook Patch)", 0xCEE212F2u, 0x62884396u, 0x6C8772D4u},
    {"altrom v0.2 (by Quokka)", 0xB83183CBu, 0xCF409805u, 0x57C0FCEEu},
};

// The checksum of the whole image after a bios whose checksum is `bios`
// and a menu area whose checksum is `menu`: the register left by the bios
// differs from the preset by bios ^ 0xFFFFFFFF, and that difference runs
// through the 491520 bytes of the menu area.
uint32_t firmwareChecksumFrom(uint32_t bios, uint32_t menu) {
    uint32_t difference = bios ^ 0xFFFFFFFFu;
    for (int i = 0; i < 491520; ++i) difference = CRC32update(0, difference);
    return difference ^ menu;
}

std::string identifyAll(uint32_t firmware, uint32_t bios, uint32_t menu) {
    checksum = firmware;
    bioschecksum = bios;
    menuchecksum = menu;
    testing::internal::CaptureStdout();
    fwidentify();
    biosidentify();
    menuidentify();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(KnownVersions, TablesHoldTheReleasesThenEmptyRows) {
    for (size_t row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        const bool named = row < releases.size();
        EXPECT_STREQ(fwname[row], named ? releases[row].name : "");
        EXPECT_EQ(menucrc[row], named ? releases[row].menu : 0u);
        EXPECT_EQ(fwcrc[row], named ? releases[row].firmware : 0u);
        // Names are zero-padded to their 32 bytes.
        for (size_t i = std::strlen(fwname[row]); i < 32; ++i) EXPECT_EQ(fwname[row][i], '\0');
        for (size_t i = std::strlen(biosnames[row]); i < 32; ++i) EXPECT_EQ(biosnames[row][i], '\0');
    }
    const std::vector<std::pair<const char*, uint32_t>> bioses = {
        {"korean v1.0.0 (by Gridpeak)", 0xE9D46B01u},
        {"korean v1.5.6 (by Gridpeak)", 0xCEE212F2u},
        {"english v1.5.7 (by Gridpeak)", 0x7C56F799u},
        {"altrom v0.2 (by Quokka)", 0xB83183CBu},
        {"", 0},
        {"", 0},
        {"", 0},
        {"", 0},
    };
    for (size_t row = 0; row < 8; ++row) {
        EXPECT_STREQ(biosnames[row], bioses[row].first) << "row " << row;
        EXPECT_EQ(bioscrc[row], bioses[row].second) << "row " << row;
    }
}

TEST(KnownVersions, EachReleaseIsOneConsistentImage) {
    // A typo in any of the three checksums of a release breaks this relation.
    for (const KnownVersion& release : releases) {
        EXPECT_EQ(firmwareChecksumFrom(release.bios, release.menu), release.firmware) << release.name;
    }
}

TEST(Identification, PrintsOneLinePerMatchingRowOrUnknown) {
    struct Case {
        uint32_t firmware, bios, menu;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {0x4E1CA9BCu, 0x7C56F799u, 0xD5E0B564u,
         "firmware: english v1.5.7 (by Gridpeak)\n"
         "bios:     english v1.5.7 (by Gridpeak)\n"
         "menu:     english v1.5.7 (by Gridpeak)\n"},
        {0x6C8772D4u, 0xCEE212F2u, 0x62884396u,
         "firmware: korean v1.5.6 (Lumenhook Patch)\n"
         "bios:     korean v1.5.6 (by Gridpeak)\n"
         "menu:     korean v1.5.6 (Lumenhook Patch)\n"},
        // Known parts in an unknown combination.
        {0x12345678u, 0xB83183CBu, 0x594ED554u,
         "firmware: unknown\n"
         "bios:     altrom v0.2 (by Quokka)\n"
         "menu:     korean v1.0.0 (by Gridpeak)\n"},
        // A checksum in one table is not looked up in another.
        {0x7C56F799u, 0x4E1CA9BCu, 0x266DA536u, "firmware: unknown\nbios:     unknown\nmenu:     unknown\n"},
        {0x8a99f553u, 0xfee00359u, 0x24200be5u, "firmware: unknown\nbios:     unknown\nmenu:     unknown\n"},
        // A checksum of 0 matches every empty row.
        {0, 0, 0,
         "firmware: \nfirmware: \nfirmware: \n"
         "bios:     \nbios:     \nbios:     \nbios:     \n"
         "menu:     \nmenu:     \nmenu:     \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identifyAll(c.firmware, c.bios, c.menu), c.lines);
    }
}
