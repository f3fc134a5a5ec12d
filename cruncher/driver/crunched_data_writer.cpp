/*
 * Frames the engine's output as crunched data: an 8-byte prefix, then each chunk the engine
 * returns with its two-byte header lowered by 2, then a 0xFFFF end marker and zero bytes up to a
 * multiple of 4. writeCrunchedData drives the loop and calls the other three functions. The prefix
 * and the end marker are built in the engine's own output buffer, so the prefix must be written
 * out before the first crunch call fills that buffer with a chunk. Each failed write or engine
 * failure prints its line through reportRunFailure and returns -1.
 */
#include "driver/crunched_data_writer.h"

#include <string>

#include "driver/console.h"
#include "driver/run_failures.h"
#include "streams/little_endian.h"

// The framing writes (prefix, end marker, padding) report as (1), the chunk
// writes and read failures as (2) (driver/run_failures.h).

void putCrunchedDataPrefix(uint8_t* at, uint32_t magic, uint32_t inputLength) {
    // The magic is stored most significant byte first: i = 0 shifts by 24 and i = 3 by 0, so
    // 0x46585030 becomes the bytes 46 58 50 30.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(magic >> (24 - 8 * i));
    writeLittleEndian32(at + 4, inputLength);
}

std::string progressText(bool rewrite, int64_t consumed, int32_t inputLength) {
    std::string text = rewrite ? "\rCrunching (" : "Crunching (";
    text += std::to_string(consumed);
    text += '/';
    text += std::to_string(inputLength);
    text += ')';
    return text;
}

int32_t writeZeroPadding(OutputStream& writer, int32_t crunchedSize) {
    // An already aligned size writes nothing.
    if (crunchedSize % 4 == 0) return crunchedSize;
    // For example 8 + 13 + 2 = 23 bytes leaves 23 % 4 = 3, so 1 zero byte is written and 24 is
    // returned.
    const int32_t padding = 4 - crunchedSize % 4;
    const uint8_t zeros[4] = {0, 0, 0, 0};
    if (writer.write(zeros, padding) != padding) {
        reportRunFailure(RunFailure::framingWrite);
        return -1;
    }
    return crunchedSize + padding;
}

int32_t writeCrunchedData(Cruncher& engine, CrunchParameters& parameters, OutputStream& writer, uint32_t magic,
                          int32_t inputLength) {
    uint8_t* const buffer = parameters.outputBuffer;

    putCrunchedDataPrefix(buffer, magic, static_cast<uint32_t>(inputLength));
    if (writer.write(buffer, 8) != 8) {
        reportRunFailure(RunFailure::framingWrite);
        return -1;
    }
    int32_t crunchedSize = 8;

    printProgress(progressText(false, 0, inputLength));

    int32_t countdown = progressInterval;
    bool stored = false;
    // The engine returns a chunk size above 0, 0 when the input is used up, or a negative value on
    // failure; `stored` lives across all calls of the loop.
    int32_t size = engine.crunch(parameters, stored);
    while (size > 0) {
        // The engine's chunk header counts itself; the stream's does not.
        const uint32_t header = buffer[0] | (buffer[1] << 8);
        // For example an engine header of 0x0105 is written as 0x0103; the mask keeps the result
        // to the two header bytes.
        const uint32_t streamHeader = (header - 2) & 0xFFFF;
        buffer[0] = static_cast<uint8_t>(streamHeader);
        buffer[1] = static_cast<uint8_t>(streamHeader >> 8);
        if (writer.write(buffer, size) != size) {
            reportRunFailure(RunFailure::chunkWrite);
            return -1;
        }
        crunchedSize += size;
        // Every progressInterval chunks the line is rewritten with the engine's count of consumed
        // input bytes.
        if (--countdown == 0) {
            printProgress(progressText(true, engine.inputByteCount(), inputLength));
            countdown = progressInterval;
        }
        size = engine.crunch(parameters, stored);
    }
    if (size < 0) {
        reportRunFailure(RunFailure::chunkWrite);
        return -1;
    }

    buffer[0] = 0xFF;
    buffer[1] = 0xFF;
    if (writer.write(buffer, 2) != 2) {
        reportRunFailure(RunFailure::framingWrite);
        return -1;
    }
    crunchedSize += 2;

    // The size returned includes the prefix, the end marker and the padding.
    return writeZeroPadding(writer, crunchedSize);
}
