// The matches of every position in order, for the optimal parse: straight
// from a MatchFinder, or from one running ahead on a second thread and
// handing its results over in chunks of positions. Both give the same
// matches (the finder's trees do not depend on whether a position's matches
// were asked for).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engines/fxe3/fxe3_match_finder.h"

namespace fxe3 {

class MatchStream {
public:
    // With `threaded`, the finder runs on a thread of its own.
    MatchStream(const uint8_t* data, uint32_t length, uint32_t niceLen, uint32_t depth, bool threaded);
    ~MatchStream();

    MatchStream(const MatchStream&) = delete;
    MatchStream& operator=(const MatchStream&) = delete;

    // As MatchFinder::find and skip.
    uint32_t find(Match* out);
    void skip(uint32_t count);

private:
    struct Chunk {
        uint32_t first = 0;          // position of the chunk's first entry
        std::vector<uint32_t> ends;  // per position: end of its matches in `matches`
        std::vector<Match> matches;
    };
    static constexpr uint32_t chunkPositions = 1u << 14;
    // Chunks the finder may run ahead: about a million positions, so that it
    // can start while the engine still ranks its candidates.
    static constexpr size_t chunksInFlight = 64;

    void produce();
    // Makes `current` the chunk that holds position `pos`.
    void nextChunk();

    MatchFinder finder;
    uint32_t length;
    bool threaded;
    uint32_t pos = 0;  // next position the consumer asks for

    std::unique_ptr<Chunk> current;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Chunk>> full;
    std::vector<std::unique_ptr<Chunk>> spare;
    bool stop = false;
    std::exception_ptr failure;
    std::thread worker;
};

}  // namespace fxe3
