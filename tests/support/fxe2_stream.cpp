/*
 * Crunches a whole input with a fresh FXE2 engine and frames its chunks as crunched data: an
 * 8-byte prefix of magic and length, then each chunk with its size word rewritten to the payload
 * length, then a 0xFFFF end marker and zero padding to a multiple of four. Each chunk is checked
 * against the engine's own size word and stored flag, and any disagreement throws. The engine's
 * byte counts are copied once crunching ends.
 */
#include "support/fxe2_stream.h"

#include <stdexcept>

#include "driver/crunched_data_writer.h"
#include "engines/fxe2_cruncher.h"
#include "engines/token_list.h"

std::vector<uint8_t> fxe2DataPrefix(uint32_t length) {
    std::vector<uint8_t> prefix(8);
    putCrunchedDataPrefix(prefix.data(), fxe2Magic, length);
    return prefix;
}

CrunchParameters fxe2Parameters(uint8_t* chunkBuffer, InputStream* reader, TokenList* tokens) {
    CrunchParameters parameters = parametersFrom(algorithmDescriptors[2], reader, tokens);
    // The row's buffer is replaced, so the engine writes each chunk into the caller's buffer.
    parameters.outputBuffer = chunkBuffer;
    return parameters;
}

CrunchedRun crunchFxe2(const std::vector<uint8_t>& input) {
    MemoryInput reader(input);
    TokenList tokens(Fxe2Cruncher::chunkLength);
    std::vector<uint8_t> chunkBuffer(chunkBufferSize);
    CrunchParameters parameters = fxe2Parameters(chunkBuffer.data(), &reader, &tokens);
    Fxe2Cruncher engine(16);
    engine.start(parameters);

    CrunchedRun run;
    const uint32_t length = static_cast<uint32_t>(input.size());
    run.data = fxe2DataPrefix(length);
    bool stored = true;
    for (;;) {
        const int32_t size = engine.crunch(parameters, stored);
        if (size < 0) throw std::runtime_error("crunch failed");
        if (size == 0) break;
        if (stored) throw std::runtime_error("FXE2 chunk reported as stored");
        // The engine's little-endian size word counts the whole chunk, itself included, and must
        // equal crunch's result.
        const uint32_t word = chunkBuffer[0] | (uint32_t{chunkBuffer[1]} << 8);
        if (word != static_cast<uint32_t>(size))
            throw std::runtime_error("chunk size word differs from crunch's result");
        run.chunkSizes.push_back(size);
        // The framed word counts only the payload: a chunk of size 300 is written as 298, the
        // bytes 2A 01, followed by its 298 payload bytes.
        const uint32_t payload = word - 2;
        run.data.push_back(static_cast<uint8_t>(payload));
        run.data.push_back(static_cast<uint8_t>(payload >> 8));
        run.data.insert(run.data.end(), chunkBuffer.begin() + 2, chunkBuffer.begin() + size);
    }
    // The 0xFFFF word ends the chunk list.
    run.data.push_back(0xFF);
    run.data.push_back(0xFF);
    while (run.data.size() % 4 != 0) run.data.push_back(0);
    // These counts are read after the last crunch call, when they cover the whole input.
    run.inputBytes = engine.inputByteCount();
    run.literalBytes = engine.literalByteCount();
    run.matchedBytes = engine.matchByteCount();
    run.outputBytes = engine.outputByteCount();
    return run;
}
