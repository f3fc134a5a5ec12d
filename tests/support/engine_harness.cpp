/*
 * Drives a cruncher in-process over an in-memory input and collects each chunk it produces, with
 * its stored flag and the token list built for it. It also crunches a whole input into framed data
 * through writeCrunchedData. For tests it builds inputs whose two-byte pairs are controlled: a de
 * Bruijn prefix in which no pair repeats, and a builder that appends pseudo-random bytes avoiding
 * every pair already present, plus deliberate copies. The harness constructor starts the engine,
 * so allChunks can crunch straight away.
 */
#include "support/engine_harness.h"

#include <stdexcept>

#include "driver/crunched_data_writer.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"

// parameters takes the addresses of input and tokens, which are declared before it and so are
// built first; start runs once here, before any crunch call.
EngineHarness::EngineHarness(int32_t algorithm, std::vector<uint8_t> bytes, int32_t chunksPerRead)
    : cruncher(createCruncher(algorithm, chunksPerRead)),
      tokens(std::make_unique<TokenList>(algorithmDescriptors[algorithm].tokenCapacity)),
      input(std::move(bytes)),
      parameters(parametersFrom(algorithmDescriptors[algorithm], &input, tokens.get())) {
    if (!cruncher) throw std::invalid_argument("no such algorithm");
    cruncher->start(parameters);
}

std::vector<ChunkRecord> EngineHarness::allChunks() {
    std::vector<ChunkRecord> chunks;
    for (;;) {
        // crunch receives this flag by reference, and the record keeps whatever it holds after the
        // call.
        bool stored = true;
        const int32_t size = cruncher->crunch(parameters, stored);
        lastResult = size;
        // A zero result ends the input and a negative one signals a failure; both end the loop
        // without a record, and lastResult tells them apart.
        if (size <= 0) break;
        ChunkRecord record;
        // The chunk is copied out, because every crunch call is handed the same outputBuffer.
        record.bytes.assign(parameters.outputBuffer, parameters.outputBuffer + size);
        record.stored = stored;
        // The token list is copied at this point, so each record holds the tokens as they stood
        // after its own chunk.
        record.tokens.assign(tokens->items, tokens->items + tokens->count);
        chunks.push_back(std::move(record));
    }
    return chunks;
}

std::vector<uint8_t> crunchInMemory(int32_t algorithm, const std::vector<uint8_t>& bytes) {
    auto cruncher = createCruncher(algorithm, 16);
    const AlgorithmDescriptor& row = algorithmDescriptors[algorithm];
    TokenList tokens(row.tokenCapacity);
    MemoryInput input(bytes);
    MemoryOutput output;
    CrunchParameters parameters = parametersFrom(row, &input, &tokens);
    cruncher->start(parameters);
    // Algorithm 0 is framed with the FXE0 magic and any other algorithm with the FXE2 magic.
    const uint32_t magic = algorithm == 0 ? fxe0Magic : fxe2Magic;
    if (writeCrunchedData(*cruncher, parameters, output, magic, static_cast<int32_t>(bytes.size())) < 0) {
        throw std::runtime_error("crunching failed");
    }
    return output.bytes;
}

std::vector<uint8_t> uniquePairBytes(size_t length) {
    // Lyndon-word construction of the de Bruijn sequence B(256, 2).
    std::vector<uint8_t> sequence;
    const int k = 256;
    const int n = 2;
    // a[0] stays 0 and seeds a[1] on the first call through a[t - p].
    std::vector<int> a(k * n, 0);
    auto generate = [&](auto&& self, int t, int p) -> void {
        // Stopping here prunes the recursion once enough bytes exist; an overshoot of up to p
        // bytes is cut by the resize below. The sequence starts 0, 0,1, 0,2, 0,3, so its pairs run
        // 00, 01, 10, 02, 20 and so on.
        if (sequence.size() >= length) return;
        if (t > n) {
            if (n % p == 0) {
                for (int j = 1; j <= p; ++j) sequence.push_back(static_cast<uint8_t>(a[j]));
            }
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < k; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    generate(generate, 1, 1);
    // The sequence is cyclic: its first byte completes the last pair.
    if (!sequence.empty() && sequence.size() < length) sequence.push_back(sequence[0]);
    // The full sequence has 65536 bytes, plus the wrapped first byte that is 65537, so any longer
    // request throws; a length of 0 returns an empty vector.
    if (sequence.size() < length) throw std::invalid_argument("too long for unique pairs");
    sequence.resize(length);
    return sequence;
}

// usedPairs has one flag per ordered byte pair, indexed first * 256 + second; state is the
// generator state.
DistinctPairBuilder::DistinctPairBuilder(uint32_t seed) : usedPairs(65536, false), state(seed) {}

// Only the newest pair is marked, so this must follow every single append; a lone first byte forms
// no pair.
void DistinctPairBuilder::markLastPair() {
    const size_t n = content.size();
    if (n >= 2) usedPairs[content[n - 2] * 256 + content[n - 1]] = true;
}

DistinctPairBuilder& DistinctPairBuilder::fresh(size_t n, int next) {
    for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        for (int attempt = 0;; ++attempt) {
            // Gives up after more than 100000 rejected draws, as happens when nearly every pair
            // that starts with the last byte is taken.
            if (attempt > 100000) throw std::runtime_error("no fresh pair left");
            state = state * 1664525u + 1013904223u;
            // Linear congruential step; the top eight bits of the state give a candidate from 0 to
            // 255.
            const int candidate = static_cast<int>(state >> 24);
            if (!content.empty() && used(content.back(), candidate)) continue;
            // The last fresh byte must also form an unused pair with `next` and must not equal it.
            if (last && next >= 0 && (used(candidate, next) || candidate == next)) continue;
            content.push_back(static_cast<uint8_t>(candidate));
            markLastPair();
            break;
        }
    }
    return *this;
}

DistinctPairBuilder& DistinctPairBuilder::copy(size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Bytes are read while they are appended, so a copy may overlap its own output: from 0
        // with n 4 on "ab" gives "ababab"; at throws std::out_of_range if from + i is past the
        // end. Copied pairs are marked but never checked.
        content.push_back(content.at(from + i));
        markLastPair();
    }
    return *this;
}
