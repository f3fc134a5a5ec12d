#include "container/fxe_template.h"

#include <algorithm>
#include <cstring>

#include "container/gp_logo.h"

namespace {

void putWord(FxeHeaderImage& header, int32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

FxeHeaderImage buildTemplate() {
    FxeHeaderImage header{};
    std::memcpy(header.data() + fxeMagicOffset, "fxe ", 4);
    putWord(header, fxeInfoSizeOffset, fxeInfoSize);
    std::memcpy(header.data() + fxeSignatureOffset, "**MarbleMiller**", fxeSignatureSize);
    std::copy(GPlogo.begin(), GPlogo.end(), header.begin() + fxeIconOffset);
    putWord(header, fxeFixedWordOffset, fxeFixedWord);
    putWord(header, fxeEndWordOffset, fxeEndWord);
    return header;
}

}  // namespace

// GPlogo is constant-initialised, so it is ready before this runs.
const FxeHeaderImage fxeTemplate = buildTemplate();
