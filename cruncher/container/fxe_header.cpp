#include "container/fxe_header.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "container/fxe_template.h"
#include "container/icon_loaders.h"
#include "streams/little_endian.h"

namespace {

// Copies at most 32 characters of `text` into the field; the rest of the
// field is zero, and a text of 32 or more characters has no terminating zero.
void putText(FxeHeaderImage& header, int32_t offset, const char* text) {
    uint8_t* field = header.data() + offset;
    std::memset(field, 0, fxeTextFieldSize);
    if (text == nullptr) return;
    for (int32_t i = 0; i < fxeTextFieldSize && text[i] != '\0'; ++i) field[i] = static_cast<uint8_t>(text[i]);
}

void littleEndian(uint8_t* bytes, int32_t value) { writeLittleEndian32(bytes, static_cast<uint32_t>(value)); }

}  // namespace

int32_t writeHeader(OutputStream& writer, const char* title, const char* author, const char* bmpPath,
                    const char* rawPath) {
    FxeHeaderImage header = fxeTemplate;
    putText(header, fxeTitleOffset, title);
    if (author != nullptr) putText(header, fxeAuthorOffset, author);

    // The BMP is checked first even when a raw icon replaces it afterwards.
    IconImage icon;
    std::copy_n(header.begin() + fxeIconOffset, iconSize, icon.begin());
    if (bmpPath != nullptr && loadBmpIcon(bmpPath, icon) < 0) return -1;
    if (rawPath != nullptr && loadRawIcon(rawPath, icon) < 0) return -1;
    std::copy(icon.begin(), icon.end(), header.begin() + fxeIconOffset);

    if (writer.write(header.data(), fxeHeaderSize) != fxeHeaderSize) {
        std::cerr << "** Error writing FXE header.." << std::endl;
        return -1;
    }
    return fxeHeaderSize;
}

int32_t fixHeader(OutputStream& writer, int32_t programSize) {
    uint8_t size[4];
    littleEndian(size, programSize);

    writer.seek(fxeProgramSizeOffset, seekFromStart);
    if (writer.write(size, 4) != 4) {
        std::cerr << "** Error fixing FXE header (1).." << std::endl;
        return -1;
    }
    writer.seek(fxeProgramSizeCopyOffset, seekFromStart);
    if (writer.write(size, 4) != 4) {
        std::cerr << "** Error fixing FXE header (2).." << std::endl;
        return -1;
    }
    return 0;
}
