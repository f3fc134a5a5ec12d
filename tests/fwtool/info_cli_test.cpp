// The info action: loading an image, the three checksums over their fixed
// ranges, and the identification of known releases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fwtool/checksum_forging.h"
#include "support/fwtool/romsplice_runs.h"

namespace {

// Formats a value as eight zero-padded lowercase hex digits, the way the program prints checksums;
// the nine-byte buffer holds the digits and the terminator, so 0x359 becomes "00000359".
std::string hex8(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// Builds the three checksum lines in the program's order (firmware, bios, menu), with the labels
// padded so the values start in the same column.
std::string checksumLines(uint32_t firmware, uint32_t bios, uint32_t menu) {
    return "firmware checksum: " + hex8(firmware) + "\n" + "bios checksum:     " + hex8(bios) + "\n" +
           "menu checksum:     " + hex8(menu) + "\n";
}

// The checksum lines expected for an image file, zero-extended to the buffer.
std::string expectedChecksumLines(Bytes image) {
    // The program checksums its whole fixed buffer, not just the file, so a 40000-byte file is
    // checked as if followed by 484288 zero bytes.
    image.resize(imageBytes, 0);
    // Firmware covers the whole buffer and bios its first biosBytes bytes; menu runs from
    // menuLengthAt to the end, taking in the length word itself.
    return checksumLines(referenceChecksum(image, 0, imageBytes), referenceChecksum(image, 0, biosBytes),
                         referenceChecksum(image, menuLengthAt, imageBytes));
}

// Printed when no checksum matches a known release.
const std::string unknownLines = "firmware: unknown\nbios:     unknown\nmenu:     unknown\n";

// Each call gets a fresh scratch folder holding only fw.bin. The default switches name no file,
// yet the expected output still reports fw.bin, so the program reads that name when none is given.
ProgramRun infoOn(const Bytes& image, const std::vector<std::string>& switches = {"-v"}) {
    ScratchDir dir;
    writeFile(dir.file("fw.bin"), image);
    return runRomsplice(switches, dir);
}

}  // namespace

TEST(RomspliceInfo, ZeroImagesOfAnyLengthHaveTheZeroChecksums) {
    // After zero extension, all four lengths, from one byte to a full image, give the same three
    // checksums; the file length shows only in the loaded line.
    for (size_t length : {size_t{1}, size_t{100}, size_t{32772}, imageBytes}) {
        SCOPED_TRACE(length);
        const ProgramRun run = infoOn(Bytes(length, 0), {"-v", "-i", "fw.bin"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (" + std::to_string(length) + " bytes).\n" +
                                  checksumLines(0x8a99f553u, 0xfee00359u, 0x24200be5u) + unknownLines);
    }
}

TEST(RomspliceInfo, WithoutVerboseOnlyIdentificationLines) {
    // Without -v the checksum lines are left out, but the three identification lines still follow
    // the loaded line.
    const ProgramRun run = infoOn(Bytes(100, 0), {"-i", "fw.bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (100 bytes).\n" + unknownLines);
}

TEST(RomspliceInfo, ChecksumsCoverFixedRangesOfTheBuffer) {
    const Bytes full = randomBytes(imageBytes, 11);
    // The menu checksum covers everything behind the length word, also the
    // bytes behind the menu itself.
    const Bytes menu = randomBytes(3000, 12);
    const Bytes linked = makeImage(randomBytes(biosBytes, 13), menu);
    Bytes tailChanged = linked;
    tailChanged[imageBytes - 1] ^= 0x80;
    // A full-size image, then two short images (20000 bytes ends inside the bios range, 40000
    // inside the menu range), then a linked image and its copy with the last byte flipped.
    const std::vector<Bytes> images = {full, randomBytes(40000, 14), randomBytes(20000, 15), linked, tailChanged};
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const ProgramRun run = infoOn(images[i]);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (" + std::to_string(images[i].size()) + " bytes).\n" +
                                  expectedChecksumLines(images[i]) + unknownLines);
    }
    // The bios range ends long before the last byte, so this difference can only come from the
    // firmware and menu checksums.
    EXPECT_NE(expectedChecksumLines(linked), expectedChecksumLines(tailChanged));
}

TEST(RomspliceInfo, KnownReleasesAreIdentified) {
    struct Release {
        const char* firmware;
        const char* bios;
        uint32_t biosChecksum, menuChecksum, firmwareChecksum;
    };
    const std::vector<Release> releases = {
        {"korean v1.0.0 (by Gridpeak)", "korean v1.0.0 (by Gridpeak)", 0xE9D46B01u, 0x594ED554u, 0x266DA536u},
        {"korean v1.5.6 (by Gridpeak)", "korean v1.5.6 (by Gridpeak)", 0xCEE212F2u, 0x978F7F75u, 0x99804E37u},
        {"english v1.5.7 (by Gridpeak)", "english v1.5.7 (by Gridpeak)", 0x7C56F799u, 0xD5E0B564u, 0x4E1CA9BCu},
        {"korean v1.5.6 (Lumenhook Patch)", "korean v1.5.6 (by Gridpeak)", 0xCEE212F2u, 0x62884396u, 0x6C8772D4u},
        {"altrom v0.2 (by Quokka)", "altrom v0.2 (by Quokka)", 0xB83183CBu, 0xCF409805u, 0x57C0FCEEu},
    };
    uint32_t seed = 20;
    for (const Release& release : releases) {
        SCOPED_TRACE(release.firmware);
        // A made-up bios and menu, each with four bytes chosen so that its
        // checksum is the release's; the firmware checksum follows from both.
        Bytes bios = randomBytes(biosBytes, ++seed);
        // Patches four bytes at offset 1000, inside the bios range, so the checksum over [0,
        // biosBytes) becomes the release's value.
        forceChecksum(bios, 0, biosBytes, 1000, release.biosChecksum);
        Bytes menu = randomBytes(5000, ++seed);
        Bytes area = menuArea(menu);
        // The area starts with the four-byte length word, so offset 4 + 4000 patches bytes inside
        // the 5000-byte menu and leaves the word alone; the next line copies area[4, 5004) back
        // into the menu.
        forceChecksum(area, 0, area.size(), 4 + 4000, release.menuChecksum);
        menu.assign(area.begin() + 4, area.begin() + 4 + 5000);

        const ProgramRun run = infoOn(makeImage(bios, menu));
        EXPECT_EQ(run.status, 0);
        // The menu line repeats the firmware name rather than the bios name, as the patch row,
        // whose two names differ, shows.
        EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (524288 bytes).\n" +
                                  checksumLines(release.firmwareChecksum, release.biosChecksum, release.menuChecksum) +
                                  "firmware: " + release.firmware + "\n" + "bios:     " + release.bios + "\n" +
                                  "menu:     " + release.firmware + "\n");
    }
}

TEST(RomspliceInfo, ZeroChecksumMatchesEveryEmptyRow) {
    Bytes image = randomBytes(imageBytes, 30);
    // Patches four bytes at offset 100000 so that the checksum over the whole buffer, the firmware
    // checksum, becomes 0.
    forceChecksum(image, 0, imageBytes, 100000, 0);
    const ProgramRun run = infoOn(image, {"-i", "fw.bin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (524288 bytes).\n" +
                              "firmware: \nfirmware: \nfirmware: \n" + "bios:     unknown\nmenu:     unknown\n");
}

TEST(RomspliceInfo, UnloadableImagesFail) {
    struct Case {
        const char* what;
        bool present;
        size_t length;
        std::string error;
    };
    // A missing file also prints the system's reason, an empty file gets only the load error, and
    // one byte over imageBytes is refused by its length.
    const std::vector<Case> cases = {
        {"missing", false, 0,
         "error: couldnt load fw.bin.\n"
         "error: cannot open 'fw.bin': No such file or directory\n"},
        {"empty", true, 0, "error: couldnt load fw.bin.\n"},
        {"one byte too long", true, imageBytes + 1, "error: fw.bin longer than 524288 bytes.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (c.present) writeFile(dir.file("fw.bin"), Bytes(c.length, 0));
        const ProgramRun run = runRomsplice({"-v", "-i", "fw.bin"}, dir);
        EXPECT_EQ(run.status, failureStatus);
        EXPECT_EQ(run.output, bannerText() + c.error);
    }
}
