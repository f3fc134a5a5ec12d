// Icons from BMP and raw files, through writeHeader: what is accepted, where
// the pixels land, and every error message.
#include <gtest/gtest.h>

#include <string>

#include "container/gp_logo.h"
#include "support/bmp_fixture.h"
#include "support/header_run.h"
#include "support/test_files.h"

namespace {

// File-order pixels (bottom row first) laid out as the icon: column by
// column, each from the bottom up.
Bytes iconFromRows(const Bytes& pixels) {
    // File row r, column c goes to icon[c * 32 + r]; for example pixels[1] (bottom row, second
    // column) lands at icon[32].
    Bytes icon(1024);
    for (int row = 0; row < 32; ++row)
        for (int column = 0; column < 32; ++column) icon[column * 32 + row] = pixels[row * 32 + column];
    return icon;
}

// A copy of the built-in logo, used to compare when no icon file is given.
const Bytes defaultIcon(GPlogo.begin(), GPlogo.end());

TEST(BmpIcon, AcceptedLayoutsAllGiveTheSamePixels) {
    const struct {
        const char* name;
        uint32_t colourCount;
        uint32_t extraGap;
    } cases[] = {
        {"full colour table", 256, 0},          {"no colour table", 0, 0},  {"two colours", 2, 0},
        {"sixteen colours and a gap", 16, 100}, {"odd pixel offset", 5, 3},
    };
    // Palette size, extra bytes before the pixels and an odd pixel offset must not change which
    // bytes are read as pixels.
    const Bytes expected = iconFromRows(patternPixels());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        BmpShape shape;
        shape.colourCount = c.colourCount;
        shape.extraGap = c.extraGap;
        writeFile(scratch.file("icon.bmp"), makeBmp(shape));
        // Only a BMP is given, so the icon comes from it.
        const HeaderRun run = runWriteHeader("t", nullptr, scratch.file("icon.bmp").c_str(), nullptr);
        EXPECT_EQ(run.result, 1128);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.icon(), expected);
    }
}

TEST(BmpIcon, RowsLandBottomUpColumnByColumn) {
    // Every pixel of one column and one row carries its own value, so any
    // swap of rows, columns or reading direction shows.
    Bytes pixels(1024, 0);
    // Pixels 0 to 30 of the bottom row get 1 to 31; pixel 31 is left for the right column.
    for (int i = 0; i < 31; ++i) pixels[i] = static_cast<uint8_t>(1 + i);              // bottom row, left to right
    // The right column, from pixels[31] at the bottom to pixels[1023] at the top, gets 100 to 131.
    for (int i = 0; i < 32; ++i) pixels[i * 32 + 31] = static_cast<uint8_t>(100 + i);  // right column, bottom up
    // Index 31 * 32 = 992 is the first pixel of the file's last row, which is the top row.
    pixels[31 * 32] = 200;                                                             // top row, leftmost
    ScratchDir scratch;
    BmpShape shape;
    shape.pixels = pixels;
    writeFile(scratch.file("icon.bmp"), makeBmp(shape));
    const Bytes icon = runWriteHeader("t", nullptr, scratch.file("icon.bmp").c_str(), nullptr).icon();
    // icon[i * 32] is the bottom pixel of column i.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(icon[i * 32], 1 + i) << "bottom pixel of column " << i;
    // Column 31 occupies icon[992] to icon[1023], from the bottom up.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(icon[31 * 32 + i], 100 + i) << "right column, row " << i << " from bottom";
    EXPECT_EQ(icon[31], 200);  // top of the leftmost column
    EXPECT_EQ(icon, iconFromRows(pixels));
}

struct BmpErrorCase {
    const char* name;
    Bytes file;
    std::string errors;
};

// Starts from the default shape and applies one change; a lambda without captures converts to this
// function pointer.
BmpShape with(void (*change)(BmpShape&)) {
    BmpShape shape;
    change(shape);
    return shape;
}

std::vector<BmpErrorCase> bmpErrorCases() {
    const std::string pixelError = "** Error reading BMP file datas..\n";
    const std::string sizeError = "** Error: BMP must be exactly 32x32 pixels..\n";
    Bytes truncated = makeBmp(BmpShape{});
    // One byte short, so the last pixel cannot be read.
    truncated.pop_back();
    Bytes shortHeader = makeBmp(BmpShape{});
    // 33 bytes is one fewer than the 34 header bytes read first.
    shortHeader.resize(33);
    Bytes notBmp = makeBmp(BmpShape{});
    // Changing the second byte of the signature gives a file that is not a BMP.
    notBmp[1] = 'A';
    return {
        {"empty file", {}, "** Error reading BMP file header..\n"},
        {"33 header bytes", shortHeader, "** Error reading BMP file header..\n"},
        {"not a BMP", notBmp, "** Error: Not a BMP file..\n"},
        {"width 33", makeBmp(with([](BmpShape& s) { s.width = 33; })), sizeError},
        {"height 16", makeBmp(with([](BmpShape& s) { s.height = 16; })), sizeError},
        {"top-down 32x-32", makeBmp(with([](BmpShape& s) { s.height = -32; })), sizeError},
        {"size checked before depth", makeBmp(with([](BmpShape& s) {
             // A wrong size together with a wrong depth still gives the size message, which proves
             // the size is checked first.
             s.width = 64;
             s.bitCount = 24;
         })),
         sizeError},
        {"24 bits", makeBmp(with([](BmpShape& s) {
             s.bitCount = 24;
             // With 24 bits there is no palette; the message ends with the bit count on its own
             // line.
             s.colourCount = 0;
         })),
         "** Error: BMP must have a color depth of 256 colors/8 bits\n24\n"},
        {"4 bits", makeBmp(with([](BmpShape& s) {
             s.bitCount = 4;
             s.colourCount = 16;
         })),
         "** Error: BMP must have a color depth of 256 colors/8 bits\n4\n"},
        {"RLE8 compressed", makeBmp(with([](BmpShape& s) { s.compression = 1; })),
         "** Error: BMP must be uncompressed..\n"},
        {"last pixel missing", truncated, pixelError},
        {"pixel offset past the end", makeBmp(with([](BmpShape& s) { s.pixelOffset = 1400; })), pixelError},
        {"pixel offset far past the end", makeBmp(with([](BmpShape& s) { s.pixelOffset = 0x7FFFFFF0; })), pixelError},
        {"pixel offset beyond 2 GB", makeBmp(with([](BmpShape& s) { s.pixelOffset = 0xFFFFFFF0; })), pixelError},
        {"pixel offset 0", makeBmp(with([](BmpShape& s) { s.pixelOffset = 0; })), pixelError},
        {"pixel offset inside the headers", makeBmp(with([](BmpShape& s) { s.pixelOffset = 33; })), pixelError},
    };
}

TEST(BmpIcon, EveryRefusalHasItsMessageAndWritesNothing) {
    for (const BmpErrorCase& c : bmpErrorCases()) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeFile(scratch.file("icon.bmp"), c.file);
        const HeaderRun run = runWriteHeader("t", nullptr, scratch.file("icon.bmp").c_str(), nullptr);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.errors, c.errors);
        // Nothing is written after any refusal, because the icon is read before the header is
        // written.
        EXPECT_TRUE(run.written.empty());
    }
}

TEST(BmpIcon, PixelsStartingRightAfterTheHeadersAreRead) {
    // The smallest offset that is not inside the 34 bytes read first.
    Bytes file = makeBmp(BmpShape{});
    // Keeps the 34 header bytes, then sets the pixel offset at bytes 10 to 13 to 34,
    // little-endian, so the pixels follow directly.
    file.resize(34);
    file[10] = 34;
    file[11] = file[12] = file[13] = 0;
    const Bytes pixels = patternPixels();
    file.insert(file.end(), pixels.begin(), pixels.end());
    ScratchDir scratch;
    writeFile(scratch.file("icon.bmp"), file);
    const HeaderRun run = runWriteHeader("t", nullptr, scratch.file("icon.bmp").c_str(), nullptr);
    EXPECT_EQ(run.result, 1128);
    EXPECT_EQ(run.icon(), iconFromRows(pixels));
}

TEST(IconFiles, MissingFilesReportTheirPathAfterTheReadersMessages) {
    ScratchDir scratch;
    const std::string missing = scratch.file("no such icon");
    // Two lines from the reader, printed when it fails to open, come before the icon's own
    // messages.
    const std::string readerMessages = "vikaa freaderissa!\nfreader & IOException..\n";

    const HeaderRun bmp = runWriteHeader("t", nullptr, missing.c_str(), nullptr);
    EXPECT_EQ(bmp.result, -1);
    // The last line gives the path and the system's reason for the failed open.
    const std::string reason = "** Error: cannot open '" + missing + "': No such file or directory\n";
    EXPECT_EQ(bmp.errors, readerMessages + "** Error opening BMP file '" + missing + "'..\n" + reason);
    EXPECT_TRUE(bmp.written.empty());

    const HeaderRun raw = runWriteHeader("t", nullptr, nullptr, missing.c_str());
    EXPECT_EQ(raw.result, -1);
    EXPECT_EQ(raw.errors, readerMessages + "** Error opening RAW icon file '" + missing + "'..\n" + reason);
    EXPECT_TRUE(raw.written.empty());
}

TEST(RawIcon, FirstKilobyteIsTheIconAsItStands) {
    const Bytes content = randomBytes(1025, 9);
    const struct {
        size_t size;
        bool accepted;
    } cases[] = {{0, false}, {1023, false}, {1024, true}, {1025, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ScratchDir scratch;
        writeFile(scratch.file("icon.raw"), Bytes(content.begin(), content.begin() + c.size));
        const HeaderRun run = runWriteHeader("t", nullptr, nullptr, scratch.file("icon.raw").c_str());
        if (c.accepted) {
            EXPECT_EQ(run.result, 1128);
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(run.icon(), Bytes(content.begin(), content.begin() + 1024));
        } else {
            EXPECT_EQ(run.result, -1);
            EXPECT_EQ(run.errors, "** Error reading RAW icon file datas..\n");
            EXPECT_TRUE(run.written.empty());
        }
    }
}

TEST(IconFiles, WithBothTheBmpIsCheckedAndTheRawIconStays) {
    ScratchDir scratch;
    const Bytes raw = randomBytes(1024, 11);
    writeFile(scratch.file("icon.raw"), raw);
    writeFile(scratch.file("good.bmp"), makeBmp(BmpShape{}));
    // Compression 2 must be refused just as RLE8 is.
    writeFile(scratch.file("bad.bmp"), makeBmp(with([](BmpShape& s) { s.compression = 2; })));

    const HeaderRun both =
        runWriteHeader("t", nullptr, scratch.file("good.bmp").c_str(), scratch.file("icon.raw").c_str());
    EXPECT_EQ(both.result, 1128);
    // With a valid BMP and a raw file, the raw bytes become the icon.
    EXPECT_EQ(both.icon(), raw);

    const HeaderRun badBmp =
        runWriteHeader("t", nullptr, scratch.file("bad.bmp").c_str(), scratch.file("icon.raw").c_str());
    EXPECT_EQ(badBmp.result, -1);
    EXPECT_EQ(badBmp.errors, "** Error: BMP must be uncompressed..\n");
    // A bad BMP fails the header even though a valid raw icon is given.
    EXPECT_TRUE(badBmp.written.empty());

    const HeaderRun badRaw =
        runWriteHeader("t", nullptr, scratch.file("good.bmp").c_str(), scratch.file("missing.raw").c_str());
    // A missing raw file fails even when the BMP is valid.
    EXPECT_EQ(badRaw.result, -1);
    EXPECT_TRUE(badRaw.written.empty());
}

TEST(IconFiles, WithoutIconFilesTheDefaultIconIsUsed) {
    EXPECT_EQ(runWriteHeader("t", "a", nullptr, nullptr).icon(), defaultIcon);
}

}  // namespace
