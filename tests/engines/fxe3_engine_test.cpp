// The parts of the FXE3 engine: the match finder against a brute-force
// search, the optimal parse with one or more arrivals and with the finder on
// its own thread, the quick parse and the settings estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_estimate.h"
#include "engines/fxe3/fxe3_fast_parser.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_items.h"
#include "engines/fxe3/fxe3_match_finder.h"
#include "engines/fxe3/fxe3_parser.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

using namespace fxe3;

namespace {

// Bytes with many repeats of all lengths: words from a small alphabet.
Bytes repetitive(size_t count, uint32_t seed) {
    const Bytes noise = randomBytes(count, seed);
    Bytes out;
    for (size_t i = 0; out.size() < count; ++i) {
        // Once past 64 bytes, a noise value divisible by 4 copies an earlier stretch instead of
        // adding a letter.
        if (noise[i] % 4 == 0 && out.size() > 64) {
            // back ranges from 1 to min(size − 1, 2000). Copying byte by byte lets a short back
            // distance repeat itself, so back 1 with len 5 writes one letter five times.
            const size_t back = 1 + noise[i + 1] % std::min<size_t>(out.size() - 1, 2000);
            const size_t len = 2 + noise[i + 2] % 40;
            for (size_t k = 0; k < len && out.size() < count; ++k) out.push_back(out[out.size() - back]);
        } else {
            // Otherwise the step adds one of the six letters 'a' to 'f'.
            out.push_back(static_cast<uint8_t>('a' + noise[i] % 6));
        }
    }
    return out;
}

Bytes optimalStream(const Bytes& data, const Settings& s, const ParseOptions& options) {
    // The stream starts with the two bytes the settings give, then the coded data, then the
    // checksum of the input.
    Bytes stream = {s.firstByte(), s.headerByte()};
    optimalEncode(data.data(), static_cast<uint32_t>(data.size()), s, options, stream);
    appendChecksum(stream, data.data(), static_cast<uint32_t>(data.size()));
    return stream;
}

}  // namespace

TEST(Fxe3MatchFinder, MatchesAreRealAndTheLongestIsFound) {
    const Bytes data = repetitive(6000, 21);
    const uint32_t length = static_cast<uint32_t>(data.size());
    const uint32_t nice = 64;
    MatchFinder finder(data.data(), length, nice, 512);
    std::vector<Match> found(maxMatchesPerPosition);
    for (uint32_t pos = 0; pos < length; ++pos) {
        // Each find moves the finder on by one position, so it must stand at pos.
        ASSERT_EQ(finder.position(), pos);
        const uint32_t count = finder.find(found.data());
        uint32_t previous = 1;
        for (uint32_t i = 0; i < count; ++i) {
            const Match m = found[i];
            // Matches come in strictly increasing length, starting above 1.
            ASSERT_GT(m.len, previous) << pos;
            ASSERT_LT(m.dist, pos) << pos;
            ASSERT_LE(m.len, std::min(nice, length - pos)) << pos;
            // The distance is stored minus one: dist 0 compares against the byte just before pos.
            ASSERT_TRUE(std::equal(data.begin() + pos, data.begin() + pos + m.len, data.begin() + pos - m.dist - 1))
                << pos;
            previous = m.len;
        }
        // The last three positions are too short for the brute-force comparison and are skipped.
        if (length - pos < 4) continue;
        // The longest match by brute force, up to nice.
        uint32_t longest = 0;
        for (uint32_t from = 0; from < pos; ++from) {
            uint32_t len = 0;
            while (len < nice && pos + len < length && data[from + len] == data[pos + len]) ++len;
            longest = std::max(longest, len);
        }
        const uint32_t best = count > 0 ? found[count - 1].len : 0;
        // The longest match found must equal the brute-force one, capped at nice. A longest length
        // below 2 means no match at all.
        ASSERT_EQ(best, longest < 2 ? 0 : longest) << pos;
    }
}

TEST(Fxe3MatchFinder, SkipKeepsTheTreesAsFindDoes) {
    const Bytes data = repetitive(20000, 22);
    const uint32_t length = static_cast<uint32_t>(data.size());
    MatchFinder a(data.data(), length, 273, 512);
    MatchFinder b(data.data(), length, 273, 512);
    std::vector<Match> ma(maxMatchesPerPosition), mb(maxMatchesPerPosition);
    for (uint32_t pos = 0; pos < length; ++pos) {
        const uint32_t ca = a.find(ma.data());
        // b skips 3 of every 7 positions. Its matches elsewhere must still equal a's, so skip has
        // to update the search state just as find does.
        if (pos % 7 < 3) {
            b.skip(1);
            continue;
        }
        const uint32_t cb = b.find(mb.data());
        ASSERT_EQ(ca, cb) << pos;
        for (uint32_t i = 0; i < ca; ++i) {
            ASSERT_EQ(ma[i].len, mb[i].len) << pos;
            ASSERT_EQ(ma[i].dist, mb[i].dist) << pos;
        }
    }
}

TEST(Fxe3Parser, FinderThreadChangesNothing) {
    const Bytes program = dataFile("newlib-libm-arm-gap.gxb");
    const Bytes data = filteredCopy(program.data(), static_cast<uint32_t>(program.size()), 1);
    ParseOptions direct;
    direct.threadedFinder = false;
    ParseOptions threaded;
    threaded.threadedFinder = true;
    const Settings s{1, 0, 2, 2};
    // Running the finder on its own thread must produce exactly the same bytes.
    EXPECT_EQ(optimalStream(data, s, direct), optimalStream(data, s, threaded));
}

TEST(Fxe3Parser, EveryArrivalCountRoundTrips) {
    Bytes input = repetitive(30000, 23);
    const Bytes program = dataFile("newlib-libc-thumb.gxb");
    input.insert(input.end(), program.begin(), program.begin() + 30000);
    const uint32_t length = static_cast<uint32_t>(input.size());
    size_t oneArrival = 0;
    for (uint32_t arrivals = 1; arrivals <= 4; ++arrivals) {
        for (uint32_t niceLen : {16u, 273u}) {
            ParseOptions options;
            options.arrivals = arrivals;
            // Only the 4-arrival runs also keep two match arrivals.
            options.matchArrivals = arrivals == 4 ? 2 : 1;
            options.niceLen = niceLen;
            const Bytes stream = optimalStream(input, Settings{0, 3, 0, 0}, options);
            EXPECT_EQ(decodeFxe3(frameFxe3(stream, length)), input) << arrivals << " arrivals, nice " << niceLen;
            // The arrival loop runs 1 first, so oneArrival is set before the 4-arrival run
            // compares against it.
            if (arrivals == 1 && niceLen == 273) oneArrival = stream.size();
            if (arrivals == 4 && niceLen == 273) {
                // With nice 273, four arrivals must code strictly smaller than one arrival.
                EXPECT_LT(stream.size(), oneArrival);
            }
        }
    }
}

TEST(Fxe3Parser, ProgressIsReportedInOrder) {
    const Bytes input = repetitive(300000, 24);
    std::vector<uint32_t> reports;
    Bytes stream = {0, 0};
    optimalEncode(input.data(), static_cast<uint32_t>(input.size()), Settings{}, ParseOptions{}, stream,
                  [&](uint32_t done) { reports.push_back(done); });
    // At least three progress reports, strictly rising and never past the input length.
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1], reports[i]);
    EXPECT_LE(reports.back(), input.size());
}

TEST(Fxe3FastParse, ItemsCoverTheInputAndRoundTrip) {
    for (const Bytes& input : {repetitive(50000, 25), dataFile("licenses.txt"), Bytes(5000, 0), Bytes{7}}) {
        const uint32_t length = static_cast<uint32_t>(input.size());
        const std::vector<Item> items = fastParse(input.data(), length, 8);
        uint64_t covered = 0;
        for (const Item& item : items) covered += item.len;
        // The items' lengths must add up to the whole input, the 1-byte input included.
        EXPECT_EQ(covered, length);
        Bytes stream = {Settings{}.firstByte(), 0x03};
        ItemCoder coder(Settings{0, 3, 0, 0}, input.data(), stream);
        codeItems(coder, items);
        coder.finish();
        // codedSize must predict exactly the bytes the coder wrote after the 2-byte stream header.
        EXPECT_EQ(codedSize(input.data(), items, Settings{0, 3, 0, 0}), stream.size() - 2);
        appendChecksum(stream, input.data(), length);
        EXPECT_EQ(decodeFxe3(frameFxe3(stream, length)), input);
    }
}

TEST(Fxe3Estimate, RanksEverySettingAndTracksTheCodedSize) {
    const Bytes text = dataFile("licenses.txt");
    const std::vector<Item> items = fastParse(text.data(), static_cast<uint32_t>(text.size()), 8);
    const std::vector<Estimate> estimates = estimateSettings(text.data(), items, 0);
    ASSERT_EQ(estimates.size(), 36u);
    // The estimates come sorted by ascending cost.
    for (size_t i = 1; i < estimates.size(); ++i) EXPECT_LE(estimates[i - 1].cost, estimates[i].cost);
    for (const Estimate& e : estimates) {
        EXPECT_LE(e.settings.lc + e.settings.lp, 4);
        // The estimate is the ideal cost of the coded bits: within a few
        // bytes of what the range coder writes.
        const double coded = static_cast<double>(codedSize(text.data(), items, e.settings));
        // Dividing by 64 and then by 8 turns cost into bytes, so cost is counted in 1/64 bit. The
        // allowed gap is 16 bytes plus 0.1%, so 24 bytes for an 8000-byte result.
        EXPECT_NEAR(static_cast<double>(e.cost) / 64 / 8, coded, 16 + coded / 1000);
    }
    // Text has no word alignment.
    EXPECT_EQ(estimates.front().settings.lp, 0);
}
