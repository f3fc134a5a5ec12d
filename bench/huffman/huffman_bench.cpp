// Crunches files with the FXE2 engine in-process and prints, per file, the
// time of the match finder (nextChunk), of the coder (codeTokens: counting,
// both Huffman builds, bit writing), of the two Huffman builds alone (replayed
// on the same counts with separate builders), and the number of heap
// allocations made while the chunks were crunched.
// Usage: huffman_bench [repeats] [files...]   (default: the sample corpus)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engines/fxe2_cruncher.h"
#include "engines/huffman_builder.h"
#include "engines/token_list.h"
#include "streams/freader.h"
#include "streams/io_exception.h"
#include "streams/open_modes.h"

namespace {

// Allocations are counted only while this is set, that is around nextChunk and codeTokens, not
// during setup or replayBuilds.
bool countingAllocations = false;
long allocations = 0;

}  // namespace

// Replaces the global allocator for the whole program, engine included; a zero-size request asks
// malloc for one byte so a non-null pointer comes back, and a failed malloc throws bad_alloc.
void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The array and nothrow forms forward or repeat the count, so each allocation is counted once
// whatever form made it.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countingAllocations) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Per-file sums: seconds, chunk count, coded output bytes and the allocation count of one crunch.
struct Figures {
    double matchFinder = 0;
    double coder = 0;
    double builds = 0;
    long chunks = 0;
    long output = 0;
    long allocations = 0;
};

// The engine's two builds, replayed on the chunk's symbols.
void replayBuilds(const TokenList& tokens, HuffmanBuilder& main, HuffmanBuilder& lengths) {
    main.clear();
    lengths.clear();
    for (int32_t t = 0; t < tokens.count; ++t) {
        const Token& token = tokens.items[t];
        // A token of length zero is a run of literals: distanceOrCount bytes from source, each
        // counted as its own main symbol; any other token counts one symbol.
        if (token.length == 0) {
            for (int32_t i = 0; i < token.distanceOrCount; ++i) main.count(token.source[i]);
        } else {
            main.count(token.symbol);
        }
    }
    main.count(Fxe2Cruncher::endSymbol);
    main.build();
    const uint8_t* mainLengths = main.lengthBytes();
    // The second build codes the main code's lengths: every one of the mainSymbolCount length
    // bytes is counted, symbols of length zero included.
    for (int32_t s = 0; s < Fxe2Cruncher::mainSymbolCount; ++s) lengths.count(mainLengths[s]);
    lengths.build();
}

Figures crunchFile(const std::string& path) {
    freader reader(path.c_str(), openRead);
    TokenList tokens(Fxe2Cruncher::chunkLength);
    // Because it is static, every crunchFile call and every repeat reuses the same 0xC000-byte
    // output buffer.
    static uint8_t buffer[0xC000];
    CrunchParameters parameters{buffer, 0xC000, 256, 256, 63, 512, Fxe2Cruncher::chunkLength, &reader, &tokens};
    Fxe2Cruncher engine(16);
    HuffmanBuilder main(Fxe2Cruncher::mainSymbolCount, Fxe2Cruncher::mainLengthLimit);
    HuffmanBuilder lengths(Fxe2Cruncher::lengthSymbolCount, Fxe2Cruncher::lengthLengthLimit);
    engine.start(parameters);

    Figures figures;
    // The counter is global; resetting it here keeps each file's figure to its own chunks.
    allocations = 0;
    for (;;) {
        // Emptied before each chunk, so codeTokens and replayBuilds see this chunk's tokens only.
        tokens.count = 0;
        countingAllocations = true;
        auto start = Clock::now();
        const int32_t consumed = engine.nextChunk(parameters);
        figures.matchFinder += secondsSince(start);
        // A non-positive result ends the file; the time of that last call is still added to the
        // finder.
        if (consumed <= 0) {
            countingAllocations = false;
            break;
        }
        start = Clock::now();
        const int32_t size = engine.codeTokens(parameters);
        figures.coder += secondsSince(start);
        countingAllocations = false;
        // A chunk the coder cannot fit ends the whole run with status 1, not just this file.
        if (size <= 0) {
            std::fprintf(stderr, "%s: chunk did not fit\n", path.c_str());
            std::exit(1);
        }
        start = Clock::now();
        replayBuilds(tokens, main, lengths);
        figures.builds += secondsSince(start);
        ++figures.chunks;
        figures.output += size;
    }
    figures.allocations = allocations;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run: 0, a negative or a non-number gives 1; with no arguments it is 3.
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // Files start at argv[2]; min keeps the range empty when argc is 1, so a lone repeat count, or
    // none, picks the sample corpus.
    std::vector<std::string> files(argv + std::min(argc, 2), argv + argc);
    if (files.empty()) {
        for (const char* name : {"newlib-cxx-arm.gxb", "newlib-libc-thumb.gxb", "newlib-libcm-arm.gxb",
                                 "newlib-libm-arm-gap.gxb", "licenses.txt", "mixed.bin"})
            files.push_back(std::string(PRESSLING_TEST_DATA_DIR) + "/" + name);
    }
    std::printf("%-24s %7s %9s %9s %9s %9s %8s %8s %6s\n", "file", "chunks", "out", "finder s", "coder s", "builds s",
                "coder %", "builds %", "allocs");
    Figures total;
    for (const std::string& path : files) {
        Figures best;
        try {
            for (int r = 0; r < repeats; ++r) {
                const Figures figures = crunchFile(path);
                // The fastest repeat by finder plus coder time wins; build time is a replay
                // outside that sum and does not pick.
                if (r == 0 || figures.matchFinder + figures.coder < best.matchFinder + best.coder) best = figures;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.what());
            return 1;
        }
        // Shares are taken of finder plus coder time; the builds figure re-measures work done
        // inside codeTokens, so its share lies within the coder's rather than beside it.
        const double all = best.matchFinder + best.coder;
        // Only the name after the last slash is shown; a path without one gives npos + 1 = 0, so
        // it prints whole.
        std::printf("%-24s %7ld %9ld %9.4f %9.4f %9.4f %7.1f%% %7.1f%% %6ld\n",
                    path.substr(path.find_last_of('/') + 1).c_str(), best.chunks, best.output, best.matchFinder,
                    best.coder, best.builds, 100 * best.coder / all, 100 * best.builds / all, best.allocations);
        total.matchFinder += best.matchFinder;
        total.coder += best.coder;
        total.builds += best.builds;
        total.chunks += best.chunks;
        total.output += best.output;
        total.allocations += best.allocations;
    }
    const double all = total.matchFinder + total.coder;
    std::printf("%-24s %7ld %9ld %9.4f %9.4f %9.4f %7.1f%% %7.1f%% %6ld\n", "total", total.chunks, total.output,
                total.matchFinder, total.coder, total.builds, 100 * total.coder / all, 100 * total.builds / all,
                total.allocations);
    return 0;
}
