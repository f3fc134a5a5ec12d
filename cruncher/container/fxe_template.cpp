/*
 * Builds, once at static initialisation, the header that writeHeader copies: a zeroed 1128-byte
 * image with the magic, info size, signature, default icon and both trailing fixed words filled
 * in.
 */
#include "container/fxe_template.h"

#include <algorithm>
#include <cstring>

#include "container/gp_logo.h"
#include "streams/little_endian.h"

namespace {

void putWord(FxeHeaderImage& header, int32_t offset, uint32_t value) {
    writeLittleEndian32(header.data() + offset, value);
}

FxeHeaderImage buildTemplate() {
    // The braces zero every byte that is not written below.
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
