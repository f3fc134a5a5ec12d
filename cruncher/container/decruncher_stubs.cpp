#include "container/decruncher_stubs.h"

#include <cstdio>
#include <cstring>

#include "container/memory_map.h"
#include "container/stub_catalogue.h"
#include "container/stub_images.h"
#include "streams/little_endian.h"

namespace {

// Finishing rewrites the 76 bytes from the first parameter word on with one
// write; every parameter word lies within them.
constexpr int32_t patchOffset = endWordOffset;
constexpr int32_t patchLength = 76;
static_assert(dataEndWordOffset > patchOffset && endWordCopyOffset > patchOffset && runAddressOffset > patchOffset &&
              clockFrequencyOffset > patchOffset && clockSettingOffset + 4 <= patchOffset + patchLength);

// Highest address the length word and the unpacked program may reach.
constexpr uint32_t memoryLimit = unpackLimit;

// The FXE3 stub keeps its probability variables in a working area of this
// size right behind the unpacked block, at its end rounded up to a multiple
// of this alignment.
constexpr uint32_t fxe3WorkingAreaSize = 0xB000;
constexpr uint32_t fxe3WorkingAreaAlignment = 4;

// Where the memory that a stub needs for the unpacked program ends, when the
// block starts at B (`dataStart`).
using MemoryEnd = uint64_t (*)(uint32_t dataStart, int32_t inputSize);

uint64_t blockEnd(uint32_t dataStart, int32_t inputSize) {
    return static_cast<uint64_t>(dataStart) + 8 + static_cast<uint64_t>(static_cast<int64_t>(inputSize));
}

uint64_t blockAndWorkingAreaEnd(uint32_t dataStart, int32_t inputSize) {
    const uint64_t unpackedEnd =
        static_cast<uint64_t>(dataStart) + 4 + static_cast<uint64_t>(static_cast<int64_t>(inputSize));
    const uint64_t alignedEnd = (unpackedEnd + fxe3WorkingAreaAlignment - 1) & ~uint64_t{fxe3WorkingAreaAlignment - 1};
    return alignedEnd + fxe3WorkingAreaSize;
}

void putWord(uint8_t* patch, int32_t stubOffset, uint32_t value) {
    writeLittleEndian32(patch + (stubOffset - patchOffset), value);
}

int32_t writeStub(OutputStream& writer, const uint8_t* image, int32_t length) { return writer.write(image, length); }

int32_t finishStub(OutputStream& writer, int32_t headerSize, const StubParameters& parameters, const uint8_t* image,
                   MemoryEnd memoryEnd) {
    // B, where the crunched data lies behind the stub, is the stub's dataStart.
    const uint32_t dataStart = readLittleEndian32(image + dataStartWordOffset);
    const uint32_t crunchedEnd = dataStart + static_cast<uint32_t>(parameters.crunchedSize);

    uint8_t patch[patchLength];
    std::memcpy(patch, image + patchOffset, patchLength);
    putWord(patch, endWordOffset, crunchedEnd + 8);
    putWord(patch, dataEndWordOffset, crunchedEnd);
    putWord(patch, endWordCopyOffset, crunchedEnd + 8);
    putWord(patch, runAddressOffset,
            parameters.gapAddress > 0 ? static_cast<uint32_t>(parameters.gapAddress) : dataStart);
    putWord(patch, clockFrequencyOffset, parameters.clockFrequency);
    putWord(patch, clockSettingOffset, parameters.clockSetting);

    // The unpacked block (length word and program) starts no lower than B.
    if (memoryEnd(dataStart, parameters.inputSize) > memoryLimit) {
        std::fputs("++ Warning - Crunched file is oversized and might not run correctly!\n", stderr);
        std::fflush(stderr);
    }

    writer.seek(headerSize + patchOffset, seekFromStart);
    return writer.write(patch, patchLength);
}

}  // namespace

bool unpackedMemoryOversized(int algorithm, uint32_t dataStart, int32_t inputSize) {
    const MemoryEnd memoryEnd = algorithm == 3 ? blockAndWorkingAreaEnd : blockEnd;
    return memoryEnd(dataStart, inputSize) > memoryLimit;
}

int32_t writeFxe0Decruncher(OutputStream& writer) { return writeStub(writer, fxe0StubImage, fxe0StubLength); }

int32_t finishFxe0Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters) {
    return finishStub(writer, headerSize, parameters, fxe0StubImage, blockEnd);
}

int32_t writeFxe2Decruncher(OutputStream& writer) { return writeStub(writer, fxe2StubImage, fxe2StubLength); }

int32_t finishFxe2Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters) {
    return finishStub(writer, headerSize, parameters, fxe2StubImage, blockEnd);
}

int32_t writeFxe3Decruncher(OutputStream& writer) { return writeStub(writer, fxe3StubImage, fxe3StubLength); }

int32_t finishFxe3Decruncher(OutputStream& writer, int32_t headerSize, const StubParameters& parameters) {
    return finishStub(writer, headerSize, parameters, fxe3StubImage, blockAndWorkingAreaEnd);
}
