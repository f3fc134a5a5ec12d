/*
 * Maps an algorithm number and a stub length to a stub image. This version's stub is tried first,
 * and for algorithm 3 only the two earlier images are tried next, each by its exact size. The file
 * also tests offsets against the parameter words and guards the oversize rule against 64-bit
 * sizes.
 */
#include "container/stub_catalogue.h"

#include <cstdint>

#include "container/decruncher_stubs.h"
#include "container/earlier_stub_images.h"
#include "container/stub_images.h"

namespace {

std::optional<StubImage> currentStub(int algorithm) {
    switch (algorithm) {
        case 0: return StubImage{fxe0StubImage, fxe0StubLength};
        case 2: return StubImage{fxe2StubImage, fxe2StubLength};
        case 3: return StubImage{fxe3StubImage, fxe3StubLength};
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<StubImage> stubImageFor(int algorithm, size_t length) {
    const std::optional<StubImage> current = currentStub(algorithm);
    // The current stub wins whenever its length matches; a length that matches none of the images
    // gives nothing.
    if (current && static_cast<size_t>(current->length) == length) return current;
    if (algorithm == 3 && length == sizeof(fxe3StubImage060))
        return StubImage{fxe3StubImage060, static_cast<int32_t>(sizeof(fxe3StubImage060))};
    if (algorithm == 3 && length == sizeof(fxe3StubImage070))
        return StubImage{fxe3StubImage070, static_cast<int32_t>(sizeof(fxe3StubImage070))};
    return std::nullopt;
}

bool isParameterWord(int32_t offset) {
    for (int32_t word : {endWordOffset, dataEndWordOffset, endWordCopyOffset, runAddressOffset, clockFrequencyOffset,
                         clockSettingOffset}) {
        if (offset == word) return true;
    }
    return false;
}

bool unpackedBlockOversized(int algorithm, uint32_t dataStart, int64_t inputSize) {
    // Sizes beyond INT32_MAX count as oversized outright, so the narrowing cast below never
    // truncates.
    if (inputSize > INT32_MAX) return true;
    return unpackedMemoryOversized(algorithm, dataStart, static_cast<int32_t>(inputSize));
}
