/*
 * Turns a 32-row text picture into the default icon during compilation. Each character maps to a
 * palette index, and each pixel is stored column by column, each column from its bottom row up.
 * Because GPlogo is constexpr, a throw from a bad character or a row of the wrong length stops the
 * build.
 */
#include "container/gp_logo.h"

#include <string_view>

namespace {

// The picture as it looks, top row first. Legend of palette indices:
//   '.' 0xFF background    'a' 0x2A, 'b' 0x4A alternating outer frame
//   '1' .. '6' 0x01 .. 0x06 (inner frame and emblem)
// clang-format off
constexpr std::string_view picture[iconSide] = {
    "abababababababababababababababab",
    "b666666666666666666666666666664a",
    "a5............................2b",
    "b5............................2a",
    "a5............6666............2b",
    "b5.........6666666666.........2a",
    "a5.......66666333366666.......2b",
    "b5......6663333333333666......2a",
    "a5.....666333333333333666.....2b",
    "b5....66633333333333333666....2a",
    "a5....66333333333333333366....2b",
    "b5...6633333333333333333366...2a",
    "a5...6633....33333.....3366...2b",
    "b5...663.3333.3333.3333.366...2a",
    "a5..663.3333333333.3333.3366..2b",
    "b5..663.3333333333.....33366..2a",
    "a5..663.333...3333.333333366..2b",
    "b5..663.333333.333.333333366..2a",
    "a5...663.3333.3333.33333366...2b",
    "b5...6633....33333.33333366...2a",
    "a5...6633333333333333333366...2b",
    "b5....66333333333333333366....2a",
    "a5....66633333333333333666....2b",
    "b5.....666333333333333666.....2a",
    "a5......6663333333333666......2b",
    "b5.......66666333366666.......2a",
    "a5.........6666666666.........2b",
    "b5............6666............2a",
    "a5............................2b",
    "b5............................2a",
    "a311111111111111111111111111112b",
    "babababababababababababababababa",
};
// clang-format on

constexpr uint8_t paletteIndexOf(char c) {
    // Only the listed characters are allowed; any other reaches the throw and fails constant
    // evaluation.
    switch (c) {
        case '.': return 0xFF;
        case 'a': return 0x2A;
        case 'b': return 0x4A;
        // clang-format off
        case '1': case '2': case '3': case '4': case '5': case '6': return static_cast<uint8_t>(c - '0');
        // clang-format on
        default: throw "unknown character in the icon picture";  // stops the build
    }
}

constexpr IconImage iconFromPicture() {
    IconImage icon{};
    for (int row = 0; row < iconSide; ++row) {
        // A short or long row would shift every later pixel, so it is refused.
        if (picture[row].size() != iconSide) throw "icon picture row is not 32 characters";
        // Picture rows run top to bottom and icon rows bottom to top: row 0 lands at rowFromBottom
        // 31, and picture[31][1], an 'a', goes to icon[1 * 32 + 0] = icon[32] as 0x2A.
        const int rowFromBottom = iconSide - 1 - row;
        for (int column = 0; column < iconSide; ++column) {
            icon[column * iconSide + rowFromBottom] = paletteIndexOf(picture[row][column]);
        }
    }
    return icon;
}

}  // namespace

// Constant initialisation makes the icon ready before fxeTemplate's initialiser copies it,
// whatever the order of files.
constexpr IconImage GPlogo = iconFromPicture();
