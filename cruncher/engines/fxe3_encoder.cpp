/*
 * Compresses a program by picking a branch filter and coder settings, then running the optimal
 * parse over the filtered copy. candidateFilters picks filters from how densely ARM and Thumb
 * branches occur, and rankCandidates quick-parses each filtered copy and sorts the estimated
 * settings by cost. encodeBest optimally parses the cheapest candidate; when conditions allow, it
 * parses the second cheapest on a worker thread and keeps the shorter stream. Every stream is the
 * filter byte and the settings header byte, then the coded data, then the CRC-32 of the unfiltered
 * input.
 */
#include "engines/fxe3_encoder.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include "engines/branch_filters.h"
#include "engines/fxe3_estimate.h"
#include "engines/fxe3_fast_parser.h"
#include "engines/fxe3_internal.h"
#include "engines/fxe3_match_finder.h"
#include "engines/fxe3_parser.h"
#include "streams/crc32.h"

namespace fxe3 {

namespace {

// Chain steps of the quick parse that ranks the candidates.
constexpr uint32_t estimateDepth = 8;
// Memory the engine may give two optimal parses running side by side.
constexpr uint64_t parallelMemoryLimit = 200ull << 20;

// Only filters 0 to 2 exist, and lc, lp and pb have their own ranges besides the joint limit lc +
// lp <= 4; anything else is rejected before any work is done.
void checkSettings(const Settings& s) {
    if (s.filter > 2 || s.lc > 4 || s.lp > 2 || s.pb > 2 || s.lc + s.lp > 4)
        throw std::invalid_argument("FXE3: bad filter or settings");
}

// `data` must already be filtered with settings.filter; the reserve is only a starting capacity,
// and optimalEncode appends the coded items after the two header bytes.
std::vector<uint8_t> encodeFiltered(const uint8_t* data, uint32_t length, const Settings& settings,
                                    const Fxe3Progress& progress) {
    std::vector<uint8_t> out = {settings.filter, settings.headerByte()};
    out.reserve(2 + length / 2);
    optimalEncode(data, length, settings, ParseOptions{}, out, progress);
    return out;
}

}  // namespace

std::vector<uint8_t> filteredCopy(const uint8_t* input, uint32_t length, uint8_t filter) {
    std::vector<uint8_t> copy(input, input + length);
    if (filter == 1) applyArmFilter(copy.data(), length);
    if (filter == 2) applyThumbFilter(copy.data(), length);
    return copy;
}

std::vector<uint8_t> candidateFilters(const uint8_t* input, uint32_t length) {
    // The floor of 1 keeps the divisors non-zero for inputs shorter than 4 (or 2) bytes.
    const double words = std::max(1u, length / 4);
    const double halfwords = std::max(1u, length / 2);
    const double arm = countArmBranches(input, length) / words;
    const double thumb = countThumbBranches(input, length) / halfwords;
    // Random bytes hold an ARM place in 1 word of 256 and a Thumb pair in 1
    // halfword of about 1000; code holds several times that.
    std::vector<uint8_t> filters;
    // The thresholds overlap, so the list is never empty: arm 0.02 with thumb 0.001 gives filters
    // 0 and 1, and arm 0.05 gives 1 alone, because 0 needs arm below 0.03 and 1 needs arm of at
    // least 0.01.
    if (arm < 0.03 && thumb < 0.015) filters.push_back(0);
    if (arm >= 0.01) filters.push_back(1);
    if (thumb >= 0.005) filters.push_back(2);
    return filters;
}

// Each candidate filter's copy is quick-parsed at chain depth 8 and priced for every setting
// estimateSettings returns; stable_sort keeps equal costs in filter order, then in estimate order.
std::vector<Estimate> rankCandidates(const uint8_t* input, uint32_t length) {
    std::vector<Estimate> all;
    for (uint8_t filter : candidateFilters(input, length)) {
        const std::vector<uint8_t> data = filteredCopy(input, length, filter);
        const std::vector<Item> items = fastParse(data.data(), length, estimateDepth);
        const std::vector<Estimate> estimates = estimateSettings(data.data(), items, filter);
        all.insert(all.end(), estimates.begin(), estimates.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const Estimate& a, const Estimate& b) { return a.cost < b.cost; });
    return all;
}

Settings chooseSettings(const uint8_t* input, uint32_t length) {
    // Empty input gets default settings without ranking, so front() is never called on an empty
    // list.
    if (length == 0) return Settings{};
    return rankCandidates(input, length).front().settings;
}

// The stream ends with the CRC-32 of the unpacked program, little-endian.
std::vector<uint8_t> withChecksum(std::vector<uint8_t> stream, const uint8_t* input, uint32_t length) {
    // The CRC covers the unfiltered input, and its bytes go least significant first: 0x12345678 is
    // appended as 78 56 34 12.
    const uint32_t crc = crc32Of(input, length);
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return stream;
}

std::vector<uint8_t> encodeWithSettings(const uint8_t* input, uint32_t length, const Settings& settings,
                                        const Fxe3Progress& progress) {
    checkSettings(settings);
    // An empty program becomes the header and the CRC of zero bytes; no filter or parse runs.
    if (length == 0) return withChecksum({settings.filter, settings.headerByte()}, input, 0);
    const std::vector<uint8_t> data = filteredCopy(input, length, settings.filter);
    return withChecksum(encodeFiltered(data.data(), length, settings, progress), input, length);
}

std::vector<uint8_t> encodeBest(const uint8_t* input, uint32_t length, uint32_t candidates,
                                const Fxe3Progress& progress) {
    // The empty stream from encodeBest has header bytes 0 and 0 regardless of any setting.
    if (length == 0) return withChecksum({0, 0}, input, 0);
    const std::vector<Estimate> ranked = rankCandidates(input, length);
    const Settings first = ranked[0].settings;
    // The second parse runs only with at least two candidates asked for and available, two
    // hardware threads, and room for two parses, each counted as the match finder's memory plus 2
    // bytes per input byte; for example 80 MB of finder memory for a 10 MB program gives 2 * (80 +
    // 20) = 200 MB, just within the limit.
    const bool second = candidates >= 2 && ranked.size() >= 2 && std::thread::hardware_concurrency() >= 2 &&
                        2 * (MatchFinder::memoryFor(length) + 2ull * length) <= parallelMemoryLimit;
    if (!second) return encodeWithSettings(input, length, first, progress);

    const Settings other = ranked[1].settings;
    // When both candidates use the same filter, the second parse reads the first one's copy
    // instead of a fresh one.
    const std::vector<uint8_t> data = filteredCopy(input, length, first.filter);
    std::vector<uint8_t> otherData;
    if (other.filter != first.filter) otherData = filteredCopy(input, length, other.filter);
    const uint8_t* otherInput = other.filter == first.filter ? data.data() : otherData.data();

    // The second candidate runs beside the first; should it fail (for want
    // of memory, say), the first one's stream stands alone.
    std::vector<uint8_t> otherStream;
    // The worker gets no progress callback, so only the first parse reports; an empty otherStream
    // afterwards marks a failed second parse.
    std::thread worker([&] {
        try {
            otherStream = encodeFiltered(otherInput, length, other, {});
        } catch (const std::exception&) {
            otherStream.clear();
        }
    });
    std::vector<uint8_t> stream;
    try {
        stream = encodeFiltered(data.data(), length, first, progress);
    } catch (...) {
        // The worker captures locals by reference and a joinable std::thread must not be
        // destroyed, so it is joined before the exception goes on.
        worker.join();
        throw;
    }
    worker.join();
    // The shorter stream wins and a tie keeps the first; the checksum is appended only to the
    // winner.
    if (!otherStream.empty() && otherStream.size() < stream.size()) stream.swap(otherStream);
    return withChecksum(std::move(stream), input, length);
}

}  // namespace fxe3

// The public entry point allows the two-candidate parallel trial.
std::vector<uint8_t> encodeFxe3(const uint8_t* input, uint32_t length, const Fxe3Progress& progress) {
    return fxe3::encodeBest(input, length, 2, progress);
}
