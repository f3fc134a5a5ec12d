// The split and link actions: the image layout they read and write, the
// round trip between them, and every failure on their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fwtool/romsplice_runs.h"

namespace {

// Holds only the firmware and bios lines; each test adds the menu line itself, since a failed bios
// save ends the output before it.
const std::string unknownPair = "firmware: unknown\nbios:     unknown\n";

// The line the program prints after reading an input file, e.g. "file: bios.bin loaded (32768
// bytes)."
std::string loaded(const std::string& name, size_t bytes) {
    return "file: " + name + " loaded (" + std::to_string(bytes) + " bytes).\n";
}

std::string saved(const std::string& name, size_t bytes) {
    return "file: " + name + " saved (" + std::to_string(bytes) + " bytes).\n";
}

// Stores length little-endian in the four bytes at menuLengthAt of a copy, so 491516 (0x00077FFC)
// becomes FC 7F 07 00. The image is taken by value, so a test's shared image stays unchanged.
Bytes withLengthWord(Bytes image, uint32_t length) {
    for (int i = 0; i < 4; ++i) image[menuLengthAt + i] = static_cast<uint8_t>(length >> (8 * i));
    return image;
}

}  // namespace

TEST(RomspliceLink, LinkThenSplitGivesBackBiosAndMenu) {
    struct Case {
        size_t biosLength, menuLength;
    };
    // A short bios leaves zeros up to the menu length word; the longest menu
    // fills the image to its last byte.
    const std::vector<Case> cases = {{biosBytes, 1000}, {100, 1}, {biosBytes, 491516}};
    // Seeds are bumped before each use, so every bios and menu differs and each run repeats the
    // same bytes.
    uint32_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.biosLength) + "/" + std::to_string(c.menuLength));
        ScratchDir dir;
        const Bytes bios = randomBytes(c.biosLength, ++seed);
        const Bytes menu = randomBytes(c.menuLength, ++seed);
        writeFile(dir.file("bios.bin"), bios);
        writeFile(dir.file("menu.gxb"), menu);

        // Link always writes a full imageBytes file, whatever the input lengths.
        const ProgramRun link = runRomsplice({"-l", "fw.bin"}, dir);
        EXPECT_EQ(link.status, 0);
        EXPECT_EQ(link.output, bannerText() + loaded("bios.bin", c.biosLength) + loaded("menu.gxb", c.menuLength) +
                                   unknownPair + "menu:     unknown\n" + saved("fw.bin", imageBytes));
        const Bytes image = readFile(dir.file("fw.bin"));
        ASSERT_EQ(image.size(), imageBytes);
        // makeImage is the reference layout, and the linked file must match it byte for byte.
        EXPECT_EQ(image, makeImage(bios, menu));

        const ProgramRun split = runRomsplice({"-s", "fw.bin", "-b", "bios2.bin", "-m", "menu2.gxb"}, dir);
        EXPECT_EQ(split.status, 0);
        // Split always saves biosBytes bytes of bios. The menu length comes from the word that
        // link stored, so the 1-byte menu comes back as 1 byte.
        EXPECT_EQ(split.output, bannerText() + loaded("fw.bin", imageBytes) + unknownPair + "menu:     unknown\n" +
                                    saved("bios2.bin", biosBytes) + saved("menu2.gxb", c.menuLength));
        // The 100-byte bios comes back zero-extended to biosBytes, so it is compared padded.
        Bytes biosArea = bios;
        biosArea.resize(biosBytes, 0);
        EXPECT_EQ(readFile(dir.file("bios2.bin")), biosArea);
        EXPECT_EQ(readFile(dir.file("menu2.gxb")), menu);
    }
}

TEST(RomspliceLink, RefusedInputsWriteNoImage) {
    struct Case {
        const char* what;
        long biosLength, menuLength;  // -1: no such file
        std::string output;           // after the banner
    };
    const std::string biosLoaded = loaded("bios.bin", biosBytes);
    // Menu loads have two limits. The file limit, 491520 (imageBytes minus biosBytes), is checked
    // first; then comes 491516, the room behind the length word. The message names the limit that
    // refused, so 491521 names 491520 while 491517 to 491520 name 491516.
    const std::vector<Case> cases = {
        {"no bios", -1, 10,
         "error: couldnt load bios.bin.\nerror: cannot open 'bios.bin': No such file or directory\n"},
        {"empty bios", 0, 10, "error: couldnt load bios.bin.\n"},
        {"bios too long", biosBytes + 1, 10, "error: bios.bin longer than 32768 bytes.\n"},
        {"no menu", biosBytes, -1,
         biosLoaded + "error: couldnt load menu.gxb.\nerror: cannot open 'menu.gxb': No such file or directory\n"},
        {"empty menu", biosBytes, 0, biosLoaded + "error: couldnt load menu.gxb.\n"},
        // Within the size limit, yet past the room behind the length word.
        {"menu 491517", biosBytes, 491517, biosLoaded + "error: menu.gxb longer than 491516 bytes.\n"},
        {"menu 491520", biosBytes, 491520, biosLoaded + "error: menu.gxb longer than 491516 bytes.\n"},
        {"menu 491521", biosBytes, 491521, biosLoaded + "error: menu.gxb longer than 491520 bytes.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // Lengths are cast only after the -1 check; bios bytes are 1 and menu bytes are 2.
        if (c.biosLength >= 0) writeFile(dir.file("bios.bin"), Bytes(static_cast<size_t>(c.biosLength), 1));
        if (c.menuLength >= 0) writeFile(dir.file("menu.gxb"), Bytes(static_cast<size_t>(c.menuLength), 2));
        const ProgramRun run = runRomsplice({"-l", "fw.bin"}, dir);
        EXPECT_EQ(run.status, failureStatus);
        EXPECT_EQ(run.output, bannerText() + c.output);
        // No refusal leaves an fw.bin behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("fw.bin")));
    }
}

TEST(RomspliceLink, ImageThatCannotBeSavedFails) {
    ScratchDir dir;
    writeFile(dir.file("bios.bin"), Bytes(biosBytes, 1));
    writeFile(dir.file("menu.gxb"), Bytes(10, 2));
    // Saving into a folder that does not exist fails after both loads and the identification
    // lines.
    const ProgramRun run = runRomsplice({"-l", "missing/fw.bin"}, dir);
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output, bannerText() + loaded("bios.bin", biosBytes) + loaded("menu.gxb", 10) + unknownPair +
                              "menu:     unknown\nerror: couldnt save missing/fw.bin.\n"
                              "error: cannot open 'missing/fw.bin': No such file or directory\n");
}

TEST(RomspliceSplit, MenuLengthWordDecidesTheMenuFile) {
    struct Case {
        uint32_t lengthWord;
        std::string ending;   // after the menu is identified
        long menuFileLength;  // -1: the split fails and saves neither file
    };
    const std::string biosNotKept = "error: bios.bin left as it was.\n";
    // A word of 0 leaves nothing to save, and 491517 and up reach past imageBytes. The printed
    // lengths show the word is read as signed 32-bit: 0xFFFFFFFF prints as -1 and 0x80000000 as
    // -2147483648.
    const std::vector<Case> cases = {
        {491516, saved("bios.bin", biosBytes) + saved("menu.gxb", 491516), 491516},
        {7, saved("bios.bin", biosBytes) + saved("menu.gxb", 7), 7},
        // Nothing to write: no menu file, and the bios file is not kept.
        {0, "error: couldnt save menu.gxb.\n" + biosNotKept, -1},
        // Lengths that reach past the end of the image are refused.
        {491517, "error: fw.bin holds a bad menu length (491517 bytes).\n" + biosNotKept, -1},
        {0x7FFFFFFFu, "error: fw.bin holds a bad menu length (2147483647 bytes).\n" + biosNotKept, -1},
        {0xFFFFFFFFu, "error: fw.bin holds a bad menu length (-1 bytes).\n" + biosNotKept, -1},
        {0x80000000u, "error: fw.bin holds a bad menu length (-2147483648 bytes).\n" + biosNotKept, -1},
    };
    // One random image serves every case; withLengthWord changes only each case's copy.
    const Bytes image = randomBytes(imageBytes, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthWord);
        ScratchDir dir;
        const Bytes file = withLengthWord(image, c.lengthWord);
        writeFile(dir.file("fw.bin"), file);
        const ProgramRun run = runRomsplice({"-s", "fw.bin"}, dir);
        // No case expects success for a menu length of 0: the 0 word is one of the -1 cases.
        EXPECT_EQ(run.status, c.menuFileLength > 0 ? 0 : failureStatus);
        EXPECT_EQ(run.output,
                  bannerText() + loaded("fw.bin", imageBytes) + unknownPair + "menu:     unknown\n" + c.ending);
        if (c.menuFileLength < 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("bios.bin")));
            EXPECT_FALSE(std::filesystem::exists(dir.file("menu.gxb")));
        } else {
            // The bios file is the image's first biosBytes bytes; the menu file is the word's
            // count of bytes starting at menuAt.
            EXPECT_EQ(readFile(dir.file("bios.bin")), Bytes(file.begin(), file.begin() + biosBytes));
            EXPECT_EQ(readFile(dir.file("menu.gxb")),
                      Bytes(file.begin() + menuAt, file.begin() + menuAt + c.menuFileLength));
        }
    }
}

TEST(RomspliceSplit, ShortImageHasNoMenuAndSavesNothing) {
    // The rest of the buffer stays zero: the length word read from it is 0,
    // so the menu save fails and the bios file, complete by then, is dropped.
    ScratchDir dir;
    // 1000 bytes end well inside the bios range.
    const Bytes image = randomBytes(1000, 60);
    writeFile(dir.file("fw.bin"), image);
    const ProgramRun run = runRomsplice({"-s", "fw.bin"}, dir);
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output, bannerText() + loaded("fw.bin", 1000) + unknownPair +
                              "menu:     unknown\nerror: couldnt save menu.gxb.\n"
                              "error: bios.bin left as it was.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("bios.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("menu.gxb")));
}

TEST(RomspliceSplit, BiosFileThatCannotBeSavedStopsTheSplit) {
    ScratchDir dir;
    // An all-zero image with a length word of 10, so the split could otherwise succeed; -b names a
    // file in a folder that does not exist.
    writeFile(dir.file("fw.bin"), withLengthWord(Bytes(imageBytes, 0), 10));
    const ProgramRun run = runRomsplice({"-b", "missing/bios.bin", "-s", "fw.bin"}, dir);
    EXPECT_EQ(run.status, failureStatus);
    // Output stops at the bios error with no menu line, and no menu file is made.
    EXPECT_EQ(run.output, bannerText() + loaded("fw.bin", imageBytes) + unknownPair +
                              "error: couldnt save missing/bios.bin.\n"
                              "error: cannot open 'missing/bios.bin': No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("menu.gxb")));
}
