/*
 * Reads the whole input, encodes it as a single FXE3 stream, and frames that stream with the
 * "FXP3" magic, the input length and zero padding. Encoding is kept apart from writing, so any
 * read or memory failure is reported before the writer is touched. writeWholeInputCrunchedData
 * writes the same layout that frameFxe3 builds in memory.
 */
#include "driver/whole_input_writer.h"

#include <new>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "driver/run_failures.h"
#include "engines/fxe3/fxe3_encoder.h"

namespace {

// Reads `length` bytes; false when the input ends early or fails.
bool readWhole(InputStream& reader, std::vector<uint8_t>& input, int32_t length) {
    // Reads may return less than asked, so the loop repeats until the full length has arrived.
    input.resize(static_cast<size_t>(length));
    int32_t done = 0;
    while (done < length) {
        const int32_t got = reader.read(input.data() + done, length - done);
        // Zero or a negative result means end of input or an error, and either way the read fails.
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> frameFxe3(const std::vector<uint8_t>& stream, uint32_t length) {
    uint8_t prefix[8];
    putCrunchedDataPrefix(prefix, fxe3Magic, length);
    std::vector<uint8_t> out;
    out.reserve(sizeof prefix + stream.size() + 3);
    out.assign(prefix, prefix + sizeof prefix);
    out.insert(out.end(), stream.begin(), stream.end());
    // The size is rounded up to a multiple of 4 with zero bytes. For example, an 8-byte prefix and
    // a 13-byte stream make 21, padded to 24.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

bool encodeWholeInput(InputStream& reader, int32_t inputLength, std::vector<uint8_t>& stream) {
    printProgress(progressText(false, 0, inputLength));
    try {
        std::vector<uint8_t> input;
        if (!readWhole(reader, input, inputLength)) {
            // A short input read is reported as numbered write failure (2).
            reportRunFailure(RunFailure::chunkWrite);
            return false;
        }
        stream = encodeFxe3(input.data(), static_cast<uint32_t>(inputLength),
                            [inputLength](uint32_t done) { printProgress(progressText(true, done, inputLength)); });
    } catch (const std::bad_alloc&) {
        reportRunFailure(RunFailure::outOfMemory);
        return false;
    }
    return true;
}

int32_t writeWholeInputCrunchedData(const std::vector<uint8_t>& stream, OutputStream& writer, int32_t inputLength) {
    uint8_t prefix[8];
    putCrunchedDataPrefix(prefix, fxe3Magic, static_cast<uint32_t>(inputLength));
    if (writer.write(prefix, 8) != 8) {
        reportRunFailure(RunFailure::framingWrite);
        return -1;
    }
    const int32_t streamSize = static_cast<int32_t>(stream.size());
    if (writer.write(stream.data(), streamSize) != streamSize) {
        reportRunFailure(RunFailure::chunkWrite);
        return -1;
    }
    // The count passed in is the prefix and the stream together, so the padding reaches the next
    // multiple of 4.
    return writeZeroPadding(writer, 8 + streamSize);
}
