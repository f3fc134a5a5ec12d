/*
 * Hands out the finder's matches position by position. Without a worker thread it calls the finder
 * directly. With one, the worker fills chunks of positions ahead of the consumer. Chunks move from
 * spare (empty, for the worker) to full (ready, in order) to current (being read) and back to
 * spare. All moves happen under `mutex`, and every change is signalled on `changed`. An exception
 * in the worker is stored and rethrown to the consumer once no queued chunk is left.
 */
#include "engines/fxe3/fxe3_match_stream.h"

#include <algorithm>
#include <system_error>

namespace fxe3 {

MatchStream::MatchStream(const uint8_t* data, uint32_t length, uint32_t niceLen, uint32_t depth, bool threaded)
    : finder(data, length, niceLen, depth), length(length), threaded(threaded) {
    if (!threaded) return;
    // The spare pool is filled before the worker starts; once all chunks are full the worker
    // waits, which bounds memory to chunksInFlight chunks.
    for (size_t i = 0; i < chunksInFlight; ++i) spare.push_back(std::make_unique<Chunk>());
    try {
        worker = std::thread([this] { produce(); });
    } catch (const std::system_error&) {
        // No thread to be had: the finder runs in line after all.
        this->threaded = false;
    }
}

MatchStream::~MatchStream() {
    if (!threaded) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // stop is set under the mutex so the worker's wait predicate sees it. join then waits for
        // the worker to finish its chunk in hand and return at its next wait.
        stop = true;
    }
    changed.notify_all();
    worker.join();
}

void MatchStream::produce() {
    try {
        Match buffer[maxMatchesPerPosition];
        // The worker calls find for every position, so the consumer's skip only passes over stored
        // results.
        for (uint32_t first = 0; first < length; first += chunkPositions) {
            std::unique_ptr<Chunk> chunk;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return stop || !spare.empty(); });
                if (stop) return;
                chunk = std::move(spare.back());
                spare.pop_back();
            }
            chunk->first = first;
            chunk->ends.clear();
            chunk->matches.clear();
            // The last chunk may be shorter. Writing the bound as a min of what is left keeps
            // first + chunkPositions from overflowing.
            const uint32_t end = std::min(length - first, chunkPositions) + first;
            for (uint32_t p = first; p < end; ++p) {
                const uint32_t count = finder.find(buffer);
                chunk->matches.insert(chunk->matches.end(), buffer, buffer + count);
                // ends is a running total: the matches of position first + i are [ends[i - 1],
                // ends[i]), with 0 as the start for i = 0.
                chunk->ends.push_back(static_cast<uint32_t>(chunk->matches.size()));
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                full.push_back(std::move(chunk));
            }
            changed.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
        }
        changed.notify_all();
    }
}

void MatchStream::nextChunk() {
    std::unique_lock<std::mutex> lock(mutex);
    // The finished chunk goes back to spare before waiting, which lets a worker blocked on an
    // empty pool go on.
    if (current) spare.push_back(std::move(current));
    changed.notify_all();
    changed.wait(lock, [this] { return failure || !full.empty(); });
    // An empty queue after the wait means failure is set; chunks queued before the failure are
    // still handed out first.
    if (full.empty()) std::rethrow_exception(failure);
    current = std::move(full.front());
    full.pop_front();
}

uint32_t MatchStream::find(Match* out) {
    if (!threaded) {
        ++pos;
        return finder.find(out);
    }
    // Chunks arrive in position order, so once current is used up the next full chunk starts at
    // pos.
    if (!current || pos - current->first >= current->ends.size()) nextChunk();
    const uint32_t i = pos - current->first;
    const uint32_t begin = i == 0 ? 0 : current->ends[i - 1];
    const uint32_t end = current->ends[i];
    std::copy(current->matches.begin() + begin, current->matches.begin() + end, out);
    ++pos;
    return end - begin;
}

void MatchStream::skip(uint32_t count) {
    if (!threaded) {
        pos += count;
        finder.skip(count);
        return;
    }
    while (count > 0) {
        if (!current || pos - current->first >= current->ends.size()) nextChunk();
        const uint32_t step =
            std::min<uint32_t>(count, current->first + static_cast<uint32_t>(current->ends.size()) - pos);
        pos += step;
        count -= step;
    }
}

}  // namespace fxe3
