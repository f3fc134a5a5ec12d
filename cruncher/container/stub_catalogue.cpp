#include "container/stub_catalogue.h"

#include <cstdint>

#include "container/decruncher_stubs.h"
#include "container/stub_images.h"

std::optional<StubImage> stubImageFor(int algorithm) {
    switch (algorithm) {
        case 0: return StubImage{fxe0StubImage, fxe0StubLength};
        case 2: return StubImage{fxe2StubImage, fxe2StubLength};
        case 3: return StubImage{fxe3StubImage, fxe3StubLength};
        default: return std::nullopt;
    }
}

bool isParameterWord(int32_t offset) {
    for (int32_t word : {endWordOffset, dataEndWordOffset, endWordCopyOffset, runAddressOffset, clockFrequencyOffset,
                         clockSettingOffset}) {
        if (offset == word) return true;
    }
    return false;
}

bool unpackedBlockOversized(int algorithm, uint32_t dataStart, int64_t inputSize) {
    if (inputSize > INT32_MAX) return true;
    return unpackedMemoryOversized(algorithm, dataStart, static_cast<int32_t>(inputSize));
}
