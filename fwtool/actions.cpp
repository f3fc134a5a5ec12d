#include "actions.h"

#include "console.h"
#include "file_roles.h"
#include "firmware_state.h"
#include "identification.h"
#include "image_files.h"

namespace romsplice {

namespace {

int32_t readMenuLength() {
    const uint8_t* word = biosmem + menuLengthOffset;
    const uint32_t value = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                           static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
    return static_cast<int32_t>(value);
}

void writeMenuLength(int32_t length) {
    const uint32_t value = static_cast<uint32_t>(length);
    uint8_t* word = biosmem + menuLengthOffset;
    word[0] = static_cast<uint8_t>(value);
    word[1] = static_cast<uint8_t>(value >> 8);
    word[2] = static_cast<uint8_t>(value >> 16);
    word[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

int32_t showinfo() {
    loadmem(fwfilename, 0, imageSize);
    makechksum();
    fwidentify();
    biosidentify();
    menuidentify();
    return 0;
}

int32_t splitbios() {
    const FileRole roles[] = {
        {"firmware file", fwfilename, FileUse::read},
        {"bios file", biosname, FileUse::written},
        {"menu file", menuname, FileUse::written},
    };
    refuseSharedFiles(roles, 3);
    const int32_t imageLength = loadmem(fwfilename, 0, imageSize);
    makechksum();
    fwidentify();
    biosidentify();
    savemem(biosname, 0, biosSize);
    menuidentify();
    const int32_t menuLength = readMenuLength();
    // A length word that reaches past the end of the image (or is negative)
    // cannot describe a menu of this image.
    if (menuLength < 0 || menuLength > menuRoom) {
        fail("error: %s holds a bad menu length (%d bytes).\n", fwfilename, static_cast<int>(menuLength));
    }
    // An image cut short reads as zeros behind its end: a menu that its
    // length word says runs past the end of the file would be padded with
    // them. (An image that ends before the length word states no menu.)
    const int32_t menuBytesInFile = imageLength > menuOffset ? imageLength - menuOffset : 0;
    if (imageLength > menuLengthOffset && menuLength > menuBytesInFile) {
        fail("error: %s states a menu of %d bytes, but the file holds only %d bytes of it.\n", fwfilename,
             static_cast<int>(menuLength), static_cast<int>(menuBytesInFile));
    }
    savemem(menuname, menuOffset, menuLength);
    commitsaves();
    return 0;
}

int32_t makebios() {
    const FileRole roles[] = {
        {"firmware file", fwfilename, FileUse::written},
        {"bios file", biosname, FileUse::read},
        {"menu file", menuname, FileUse::read},
    };
    refuseSharedFiles(roles, 3);
    loadmem(biosname, 0, biosSize);
    writeMenuLength(loadmem(menuname, menuOffset, menuFileLimit));
    makechksum();
    fwidentify();
    biosidentify();
    menuidentify();
    savemem(fwfilename, 0, imageSize);
    commitsaves();
    return 0;
}

}  // namespace romsplice
