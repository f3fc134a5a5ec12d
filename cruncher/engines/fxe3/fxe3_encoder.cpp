#include "engines/fxe3/fxe3_encoder.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include "engines/fxe3/branch_filters.h"
#include "engines/fxe3/fxe3_estimate.h"
#include "engines/fxe3/fxe3_fast_parser.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_match_stream.h"
#include "engines/fxe3/fxe3_parser.h"
#include "engines/fxe3/fxe3_transforms.h"
#include "streams/crc32.h"

namespace fxe3 {

namespace {

// Chain steps of the quick parse that ranks the candidates.
constexpr uint32_t estimateDepth = 4;

void checkSettings(const Settings& s) {
    if (s.filter > 2 || s.lc > 4 || s.lp > 2 || s.pb > 2 || s.lc + s.lp > 4)
        throw std::invalid_argument("FXE3: bad filter or settings");
}

// The match finder gets a thread of its own when the machine has a second
// core and the input is large enough to repay it.
bool finderThreadPays(uint32_t length) { return length >= (256u << 10) && std::thread::hardware_concurrency() >= 2; }

// Pieces of 32 KB, at most 4, spread evenly over `data` (each at a multiple
// of 4, so that words keep their place).
std::vector<uint8_t> orderSample(const std::vector<uint8_t>& data) {
    constexpr uint32_t pieces = 4;
    constexpr uint32_t piece = 32u << 10;
    const uint32_t length = static_cast<uint32_t>(data.size());
    if (length <= pieces * piece) return data;
    std::vector<uint8_t> sample;
    sample.reserve(pieces * piece);
    const uint32_t step = (length - piece) / (pieces - 1) & ~3u;
    for (uint32_t k = 0; k < pieces; ++k)
        sample.insert(sample.end(), data.begin() + k * step, data.begin() + k * step + piece);
    return sample;
}

// The real cost of coding `data` (filtered and transformed) with these
// literal and position settings: the bytes of an optimal parse, with one
// arrival per position, of the pieces that orderSample takes.
size_t sampleCost(const std::vector<uint8_t>& data, const Settings& settings) {
    const std::vector<uint8_t> sample = orderSample(data);
    ParseOptions options;
    options.arrivals = 1;
    std::vector<uint8_t> out;
    optimalEncode(sample.data(), static_cast<uint32_t>(sample.size()),
                  Settings{0, settings.lc, settings.lp, settings.pb}, options, out);
    return out.size();
}

// Whether code in the most significant byte first order codes smaller than
// as it is: by the real cost of the same pieces of both (with the settings
// that suit the filter's kind of code). The quick parse cannot tell: it
// leaves the literals that the order helps and takes the matches it breaks.
bool orderPays(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& ordered, uint8_t filter) {
    const Settings settings = filter == 1 ? Settings{0, 0, 2, 2} : Settings{0, 2, 1, 1};
    // The two parses share nothing: the second core takes one of them.
    std::future<size_t> orderedCost = std::async(std::launch::async, [&] { return sampleCost(ordered, settings); });
    const size_t plainCost = sampleCost(plain, settings);
    return orderedCost.get() < plainCost;
}

bool anyTransform(const std::vector<uint8_t>& table) {
    return std::any_of(table.begin(), table.end(), [](uint8_t code) { return code != 0; });
}

std::vector<uint8_t> encodePrepared(const Prepared& prepared, uint32_t length, const Settings& settings,
                                    const ParseOptions& options, const Fxe3Progress& progress,
                                    MatchStream* matches = nullptr) {
    std::vector<uint8_t> out = streamHeader(settings, prepared.table, prepared.blockBits);
    out.reserve(out.size() + length / 2);
    optimalEncode(prepared.data.data(), length, settings, options, out, progress, matches);
    return out;
}

}  // namespace

std::vector<uint8_t> streamHeader(const Settings& settings, const std::vector<uint8_t>& table, uint32_t blockBits) {
    if (!anyTransform(table)) return {settings.firstByte(), settings.headerByte()};
    const bool pictures = std::any_of(table.begin(), table.end(), isPictureCode);
    const bool sized = blockBits != defaultBlockBits;
    std::vector<uint8_t> header = {static_cast<uint8_t>(settings.firstByte() | transformsFlag |
                                                        (pictures ? rowWidthFlag : 0) | (sized ? blockBitsFlag : 0)),
                                   settings.headerByte()};
    if (sized) header.push_back(static_cast<uint8_t>(blockBits));
    header.insert(header.end(), table.begin(), table.end());
    if (pictures) {
        header.push_back(static_cast<uint8_t>(pictureWidth));
        header.push_back(static_cast<uint8_t>(pictureWidth >> 8));
    }
    return header;
}

std::vector<uint8_t> filteredCopy(const uint8_t* input, uint32_t length, uint8_t filter) {
    std::vector<uint8_t> copy(input, input + length);
    if (filter == 1) applyArmFilter(copy.data(), length);
    if (filter == 2) applyThumbFilter(copy.data(), length);
    return copy;
}

Prepared prepare(const uint8_t* input, uint32_t length, uint8_t filter) {
    Prepared plain;
    plain.data = filteredCopy(input, length, filter);
    plain.blockBits = encoderBlockBits;
    if (!transformsAllowed(length)) {
        plain.table.assign(transformBlocks(length, plain.blockBits), 0);
        return plain;
    }
    plain.table = chooseDeltas(plain.data.data(), length, plain.blockBits);
    if (filter == 0) {
        applyTransforms(plain.data.data(), length, plain.table, plain.blockBits);
        return plain;
    }
    Prepared ordered;
    ordered.data = plain.data;
    ordered.blockBits = plain.blockBits;
    ordered.table = withWordOrder(plain.table, filter == 1 ? wordsReversed : halfwordsReversed, plain.data.data(),
                                  length, plain.blockBits);
    applyTransforms(plain.data.data(), length, plain.table, plain.blockBits);
    applyTransforms(ordered.data.data(), length, ordered.table, ordered.blockBits);
    return orderPays(plain.data, ordered.data, filter) ? ordered : plain;
}

Prepared prepare(const uint8_t* input, uint32_t length, uint8_t filter, const std::vector<uint8_t>& table,
                 uint32_t blockBits) {
    Prepared prepared;
    prepared.data = filteredCopy(input, length, filter);
    prepared.blockBits = blockBits;
    prepared.table = table;
    prepared.table.resize(transformBlocks(length, blockBits), 0);
    applyTransforms(prepared.data.data(), length, prepared.table, blockBits);
    return prepared;
}

std::vector<uint8_t> candidateFilters(const uint8_t* input, uint32_t length) {
    const double words = std::max(1u, length / 4);
    const double halfwords = std::max(1u, length / 2);
    const double arm = countArmBranches(input, length) / words;
    const double thumb = countThumbBranches(input, length) / halfwords;
    // Random bytes hold an ARM place in 1 word of 256 and a Thumb pair in 1
    // halfword of about 1000; code holds several times that.
    std::vector<uint8_t> filters;
    if (arm < 0.03 && thumb < 0.015) filters.push_back(0);
    // A program made mostly of data may still hold a block of ARM code
    // worth the filter (and the word order): the real cost decides.
    if (arm >= 0.01 || hasArmCode(input, length)) filters.push_back(1);
    if (thumb >= 0.005) filters.push_back(2);
    return filters;
}

// The bytes the quick parse ranks the settings on: the whole input up to
// 1 MB, else 8 pieces of 128 KB spread evenly over it (each starting at a
// multiple of 4, so that positions keep their place in the word).
std::vector<uint8_t> estimationSample(const uint8_t* data, uint32_t length) {
    constexpr uint32_t pieces = 8;
    constexpr uint32_t piece = 128u << 10;
    if (length <= pieces * piece) return std::vector<uint8_t>(data, data + length);
    std::vector<uint8_t> sample;
    sample.reserve(pieces * piece);
    const uint32_t step = (length - piece) / (pieces - 1) & ~3u;
    for (uint32_t k = 0; k < pieces; ++k) sample.insert(sample.end(), data + k * step, data + k * step + piece);
    return sample;
}

std::vector<Estimate> rankFiltered(const uint8_t* data, uint32_t length, uint8_t filter) {
    const std::vector<uint8_t> sample = estimationSample(data, length);
    const std::vector<Item> items = fastParse(sample.data(), static_cast<uint32_t>(sample.size()), estimateDepth);
    return estimateSettings(sample.data(), items, filter);
}

// The quick parse leaves more literals than the optimal one, and those make
// literal context look better than it turns out in data without a branch
// filter: of the settings that differ from the best in lc alone and come
// within 0.15 % of it, the one with the fewest context bits goes first. With
// a filter (program code) the ranking stands as it is: since every literal
// is coded against the byte at rep0, a margin there (of 0.35 % before)
// makes the sample programs larger.
void preferFewerContextBits(std::vector<Estimate>& ranked) {
    if (ranked.empty()) return;
    const Settings best = ranked.front().settings;
    size_t pick = 0;
    for (size_t i = 1; i < ranked.size(); ++i) {
        const Settings& s = ranked[i].settings;
        if (best.filter != 0 || s.filter != best.filter || s.lp != best.lp || s.pb != best.pb) continue;
        const uint64_t margin = ranked.front().cost * 15 / 10000;
        if (ranked[i].cost > ranked.front().cost + margin) continue;
        if (s.lc < ranked[pick].settings.lc) pick = i;
    }
    std::rotate(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(pick),
                ranked.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
}

std::vector<Estimate> rankCandidates(const uint8_t* input, uint32_t length) {
    std::vector<Estimate> all;
    for (uint8_t filter : candidateFilters(input, length)) {
        const Prepared prepared = prepare(input, length, filter);
        const std::vector<Estimate> estimates = rankFiltered(prepared.data.data(), length, filter);
        all.insert(all.end(), estimates.begin(), estimates.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const Estimate& a, const Estimate& b) { return a.cost < b.cost; });
    preferFewerContextBits(all);
    return all;
}

Settings chooseSettings(const uint8_t* input, uint32_t length) {
    if (length == 0) return Settings{};
    return rankCandidates(input, length).front().settings;
}

// The stream ends with the CRC-32 of the unpacked program, little-endian.
std::vector<uint8_t> withChecksum(std::vector<uint8_t> stream, const uint8_t* input, uint32_t length) {
    const uint32_t crc = crc32Of(input, length);
    for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return stream;
}

ParseOptions defaultParseOptions(uint32_t length) {
    ParseOptions options;
    options.threadedFinder = finderThreadPays(length);
    // Four arrivals per position (about 0.1 % smaller than three); inputs up
    // to 1.5 MB let the two cheapest go on with new matches (0.1 % more, a
    // third more time), larger ones only the cheapest, so that the time
    // stays well within 1.5 times that of xz -9e.
    options.arrivals = 4;
    options.matchArrivals = length <= (3u << 19) ? 2 : 1;
    return options;
}

std::vector<uint8_t> encodeWithOptions(const uint8_t* input, uint32_t length, const Settings& settings,
                                       const ParseOptions& options, const Fxe3Progress& progress) {
    return encodeWithTransforms(input, length, settings, {}, options, progress);
}

std::vector<uint8_t> encodeWithTransforms(const uint8_t* input, uint32_t length, const Settings& settings,
                                          const std::vector<uint8_t>& table, const ParseOptions& options,
                                          const Fxe3Progress& progress, uint32_t blockBits) {
    checkSettings(settings);
    if (blockBits < minBlockBits || blockBits > defaultBlockBits) throw std::invalid_argument("FXE3: bad block size");
    for (size_t b = 0; b < table.size() && (b << blockBits) < 2 * pictureWidth; ++b) {
        if (isPictureCode(table[b])) throw std::invalid_argument("FXE3: picture block within the first row");
    }
    if (table.size() > transformBlocks(length, blockBits) || (anyTransform(table) && !transformsAllowed(length)) ||
        std::any_of(table.begin(), table.end(), [](uint8_t code) { return code >= transformCount; }))
        throw std::invalid_argument("FXE3: bad transform table");
    if (length == 0) return withChecksum({settings.firstByte(), settings.headerByte()}, input, 0);
    const Prepared prepared = prepare(input, length, settings.filter, table, blockBits);
    return withChecksum(encodePrepared(prepared, length, settings, options, progress), input, length);
}

std::vector<uint8_t> encodeWithSettings(const uint8_t* input, uint32_t length, const Settings& settings,
                                        const Fxe3Progress& progress) {
    return encodeWithOptions(input, length, settings, defaultParseOptions(length), progress);
}

std::vector<uint8_t> encodeBest(const uint8_t* input, uint32_t length, uint32_t candidates,
                                const Fxe3Progress& progress) {
    if (length == 0) return withChecksum({Settings::secondModelFlag, 0}, input, 0);
    const std::vector<uint8_t> filters = candidateFilters(input, length);
    if (candidates > 1) {
        const std::vector<Estimate> ranked = rankCandidates(input, length);
        std::vector<uint8_t> best;
        for (uint32_t i = 0; i < std::max(candidates, 1u) && i < ranked.size(); ++i) {
            const Prepared prepared = prepare(input, length, ranked[i].settings.filter);
            std::vector<uint8_t> stream = encodePrepared(
                prepared, length, ranked[i].settings, defaultParseOptions(length), i == 0 ? progress : Fxe3Progress{});
            if (best.empty() || stream.size() < best.size()) best = std::move(stream);
        }
        return withChecksum(std::move(best), input, length);
    }

    const ParseOptions options = defaultParseOptions(length);
    if (filters.size() == 1) {
        // One filter: its match finder starts on its own thread while the
        // settings are being ranked.
        const Prepared prepared = prepare(input, length, filters[0]);
        const std::unique_ptr<MatchStream> matches = makeMatchStream(prepared.data.data(), length, options);
        std::vector<Estimate> ranked = rankFiltered(prepared.data.data(), length, filters[0]);
        preferFewerContextBits(ranked);
        return withChecksum(encodePrepared(prepared, length, ranked.front().settings, options, progress, matches.get()),
                            input, length);
    }

    // Several filters: each with its own transforms and best-ranked
    // settings, and the one whose sample codes smallest by the real cost
    // (the quick parse's ranking misjudges filters by about 1 %).
    Prepared best;
    Settings bestSettings;
    size_t bestCost = 0;
    for (uint8_t filter : filters) {
        Prepared prepared = prepare(input, length, filter);
        std::vector<Estimate> ranked = rankFiltered(prepared.data.data(), length, filter);
        preferFewerContextBits(ranked);
        const size_t cost = sampleCost(prepared.data, ranked.front().settings);
        if (best.data.empty() || cost < bestCost) {
            best = std::move(prepared);
            bestSettings = ranked.front().settings;
            bestCost = cost;
        }
    }
    return withChecksum(encodePrepared(best, length, bestSettings, options, progress), input, length);
}

}  // namespace fxe3

std::vector<uint8_t> encodeFxe3(const uint8_t* input, uint32_t length, const Fxe3Progress& progress) {
    return fxe3::encodeBest(input, length, 1, progress);
}
