/*
 * Builds GXB files for the stub tests. makeGxb puts a fixed 28-byte header in front of a payload.
 * wrapAsGxb emits an algorithm's decruncher stub into a ByteSink, appends the crunched bytes, then
 * has the matching finish operation fill the stub's parameters.
 */
#include "support/emulator/gxb_wrapping.h"

#include <algorithm>

#include "container/container_operations.h"
#include "container/decruncher_stubs.h"
#include "support/byte_sink.h"

namespace {

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // Stores the value low byte first.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

std::vector<uint8_t> makeGxb(const std::vector<uint8_t>& payload) {
    // The header starts zeroed; six words are set below, so the word at offset 24 stays 0.
    std::vector<uint8_t> file(28 + payload.size(), 0);
    // This is the load end at 0x0C000000; a 100-byte payload gives 0x0C000080.
    const uint32_t end = 0x0C000000 + 28 + static_cast<uint32_t>(payload.size());
    putWord(file, 0, 0xEA000005);
    putWord(file, 4, 0x0C000000);
    putWord(file, 8, end);
    putWord(file, 12, end);
    putWord(file, 16, end);
    putWord(file, 20, end);
    std::copy(payload.begin(), payload.end(), file.begin() + 28);
    return file;
}

std::vector<uint8_t> wrapAsGxb(int algorithm, const std::vector<uint8_t>& crunched, StubParameters parameters) {
    struct Operations {
        WriteDecruncherOperation write;
        FinishDecruncherOperation finish;
    };
    // Any algorithm other than 0 or 2 picks the FXE3 operations.
    const Operations operations = algorithm == 0   ? Operations{writeFxe0Decruncher, finishFxe0Decruncher}
                                  : algorithm == 2 ? Operations{writeFxe2Decruncher, finishFxe2Decruncher}
                                                   : Operations{writeFxe3Decruncher, finishFxe3Decruncher};
    ByteSink sink;
    operations.write(sink);
    sink.write(crunched.data(), static_cast<int32_t>(crunched.size()));
    // crunchedSize is taken from the data, whatever the caller passed.
    parameters.crunchedSize = static_cast<int32_t>(crunched.size());
    operations.finish(sink, 0, parameters);
    return sink.bytes;
}
