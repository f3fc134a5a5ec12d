#include "container/stub_catalogue.h"

#include "container/stub_images.h"

std::optional<StubImage> stubImageFor(int algorithm) {
    switch (algorithm) {
        case 0: return StubImage{fxe0StubImage, fxe0StubLength};
        case 2: return StubImage{fxe2StubImage, fxe2StubLength};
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

bool unpackedBlockOversized(int, uint32_t dataStart, int64_t inputSize) {
    // The length word and the program, starting no lower than B.
    return static_cast<uint64_t>(dataStart) + 8 + static_cast<uint64_t>(inputSize) > unpackLimit;
}
