/*
 * Decides from a file's first bytes whether they have the frame of crunched output, and where the
 * stub and the crunched data lie. recogniseCrunched tries three readings in order: the FXE magic,
 * with the stub after the fixed header; crunched data at offset 0 (bare); and a stub at offset 0
 * (GXB). programLayout checks the stub frame with stubLengthOf and then looks for the data magic
 * right behind the stub.
 */
#include "container/crunched_file.h"

#include "container/fxe_template.h"
#include "streams/little_endian.h"

namespace {

constexpr uint32_t branchToCode = 0xEA00000E;
constexpr uint32_t gxbFixedWord = 0x44450011;
// The frame checks read words up to offset 35, and no stub may be shorter than this.
constexpr size_t stubHeaderSize = 64;
// No stub of ours comes near this; it bounds what a foreign file can claim.
constexpr size_t largestStub = 0x10000;

uint32_t wordAt(const uint8_t* bytes) { return readLittleEndian32(bytes); }

// The algorithm of crunched data that starts at `bytes`, or -1.
int dataAlgorithm(const uint8_t* bytes, size_t size) {
    if (size < 8 || bytes[0] != 'F' || bytes[1] != 'X' || bytes[2] != 'P') return -1;
    switch (bytes[3]) {
        case '0': return 0;
        case '2': return 2;
        case '3': return 3;
        default: return -1;
    }
}

// The stub length of a program part that starts with our stub frame, or 0.
size_t stubLengthOf(const uint8_t* program, size_t size) {
    if (size < stubHeaderSize) return 0;
    if (wordAt(program) != branchToCode || wordAt(program + 4) != stubLoadAddress) return 0;
    if (wordAt(program + 8) != wordAt(program + 12)) return 0;
    if (wordAt(program + 28) != gxbFixedWord || wordAt(program + 32) != gxbFixedWord) return 0;
    // The data-start word minus the load address gives the stub's length: a word of
    // stubLoadAddress + 0x600 gives 1536. A word below the load address wraps to a huge value and
    // fails the largestStub test.
    const uint32_t length = wordAt(program + 12) - stubLoadAddress;
    if (length < stubHeaderSize || length > largestStub || length % 4 != 0) return 0;
    return length;
}

std::optional<CrunchedLayout> programLayout(const uint8_t* bytes, size_t size, size_t headerSize, CrunchedKind kind) {
    if (size < headerSize) return std::nullopt;
    const size_t stubLength = stubLengthOf(bytes + headerSize, size - headerSize);
    // stubLengthOf needed only 64 bytes, so the stub length it reports must also fit within
    // `size`.
    if (stubLength == 0 || headerSize + stubLength > size) return std::nullopt;
    const size_t dataOffset = headerSize + stubLength;
    const int algorithm = dataAlgorithm(bytes + dataOffset, size - dataOffset);
    if (algorithm < 0) return std::nullopt;
    return CrunchedLayout{kind, algorithm, headerSize, stubLength, dataOffset};
}

}  // namespace

bool hasFxeMagic(const uint8_t* bytes, size_t size) {
    return size >= 4 && bytes[0] == 'f' && bytes[1] == 'x' && bytes[2] == 'e' && bytes[3] == ' ';
}

std::optional<CrunchedLayout> recogniseCrunched(const uint8_t* bytes, size_t size) {
    if (hasFxeMagic(bytes, size)) return programLayout(bytes, size, fxeHeaderSize, CrunchedKind::fxe);
    const int algorithm = dataAlgorithm(bytes, size);
    if (algorithm >= 0) return CrunchedLayout{CrunchedKind::bare, algorithm, 0, 0, 0};
    return programLayout(bytes, size, 0, CrunchedKind::gxb);
}

const char* formatName(int algorithm) {
    switch (algorithm) {
        case 0: return "FXE0";
        case 2: return "FXE2";
        case 3: return "FXE3";
        default: return "unknown";
    }
}
