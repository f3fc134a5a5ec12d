/*
 * Tests for the LZ2min match finder run through EngineHarness for FXE0 (algorithm 0) and FXE2
 * (algorithm 2). They cover bad constructor arguments, empty and short inputs, chunk and read
 * boundaries, the short-match distance, tie rules between candidates, and the window edge. Each
 * test builds input bytes, collects every chunk's tokens from the harness and compares their
 * shape: a literal run is {count, 0} and a match is {distance, length}. The last tests check whole
 * parses against referenceParse, and check that an engine started again keeps nothing from its
 * previous input.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/lz2min.h"
#include "engines/token_list.h"
#include "support/engine_harness.h"
#include "support/memory_streams.h"
#include "support/reference_parse.h"
#include "support/test_files.h"

namespace {

// A token cut down to its two numbers, so whole token lists can be compared with vector ==; a
// length of 0 marks a literal run of distanceOrCount bytes.
struct Expected {
    int32_t distanceOrCount;
    int32_t length;
};

// Keeps token order and drops the literal source pointers, so only the shape of the parse is
// compared.
std::vector<Expected> shapeOf(const std::vector<Token>& tokens) {
    std::vector<Expected> shape;
    for (const Token& token : tokens) shape.push_back({token.distanceOrCount, token.length});
    return shape;
}

// Declared in this namespace so that EXPECT_EQ on Expected values and vectors of them finds it.
bool operator==(const Expected& a, const Expected& b) {
    return a.distanceOrCount == b.distanceOrCount && a.length == b.length;
}

// Used by gtest to print mismatches, e.g. lit(63) for a literal run or match(d=1,len=63) for a
// match.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << (e.length == 0 ? "lit(" : "match(d=") << e.distanceOrCount;
    if (e.length) *os << ",len=" << e.length;
    *os << ")";
}

// FXE0's read length: 16 chunks of 16128 bytes.
constexpr size_t fxe0ReadLength = 16128 * 16;

// Two triples the constructor must refuse: one with a zero third argument and one whose second
// argument is above its first; both must throw exactly this message.
TEST(LZ2min, RejectsBadArguments) {
    for (auto arguments : {std::array<int32_t, 3>{100, 100, 0}, std::array<int32_t, 3>{100, 101, 1}}) {
        try {
            LZ2min finder(arguments[0], arguments[1], arguments[2]);
            FAIL() << "accepted bad arguments";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "LZ2min::LZ2min - bad arguments.");
        }
    }
}

// No input gives no chunk at all, and the last crunch result is 0.
TEST(LZ2min, EmptyInputGivesNoChunk) {
    EngineHarness harness(0, {});
    EXPECT_TRUE(harness.allChunks().empty());
    EXPECT_EQ(harness.lastResult, 0);
}

TEST(LZ2min, ChunksUnder64BytesAreLiteralEvenWhenRepetitive) {
    EngineHarness harness(0, Bytes(63, 'a'));
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(shapeOf(chunks[0].tokens), (std::vector<Expected>{{63, 0}}));

    // At 64 bytes the search runs: the first 'a' is a literal and the other 63 form one
    // overlapping match at distance 1, so 64 is the smallest searched chunk.
    EngineHarness longer(0, Bytes(64, 'a'));
    auto searched = longer.allChunks();
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(shapeOf(searched[0].tokens), (std::vector<Expected>{{1, 0}, {1, 63}}));
}

TEST(LZ2min, RunOfOneByteIsALiteralAndOneMatchPerChunk) {
    // One byte longer than a chunk: the second chunk is a lone literal.
    EngineHarness harness(0, Bytes(16129, 'z'));
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 2u);
    // 1 literal plus a 16127-byte match fills the 16128-byte chunk exactly, leaving the 16129th
    // byte to a chunk of its own.
    EXPECT_EQ(shapeOf(chunks[0].tokens), (std::vector<Expected>{{1, 0}, {1, 16127}}));
    EXPECT_EQ(shapeOf(chunks[1].tokens), (std::vector<Expected>{{1, 0}}));

    // FXE2 caps matches at 256 bytes and may reach into the previous chunk.
    EngineHarness fxe2(2, Bytes(32767 + 100, 'z'));
    auto fxe2Chunks = fxe2.allChunks();
    ASSERT_EQ(fxe2Chunks.size(), 2u);
    // Only the first token is checked exactly; the rest of the first chunk may be split in any
    // way, as long as each piece is distance 1 and at most 256 bytes.
    EXPECT_EQ(shapeOf(fxe2Chunks[0].tokens).front(), (Expected{1, 0}));
    for (size_t i = 1; i < fxe2Chunks[0].tokens.size(); ++i) {
        EXPECT_EQ(fxe2Chunks[0].tokens[i].distanceOrCount, 1);
        EXPECT_LE(fxe2Chunks[0].tokens[i].length, 256);
    }
    // The 100 bytes after the first chunk's 32767 form a single match at distance 1, reaching back
    // into the first chunk.
    EXPECT_EQ(shapeOf(fxe2Chunks[1].tokens), (std::vector<Expected>{{1, 100}}));
}

TEST(LZ2min, ShortMatchesOnlyWithinTheShortDistance) {
    // A two-byte string again after `gap` fresh bytes: a match of length 2 at
    // distance gap + 2, used only up to the short-match distance (FXE0: 1792).
    for (size_t gap : {1790u, 1791u}) {
        DistinctPairBuilder builder;
        builder.fresh(2);
        builder.fresh(gap, builder.bytes()[0]).copy(0, 2).fresh(70);
        EngineHarness harness(0, builder.bytes());
        auto chunks = harness.allChunks();
        ASSERT_EQ(chunks.size(), 1u);
        const int32_t distance = static_cast<int32_t>(gap + 2);
        std::vector<Expected> expected;
        // gap 1790 gives distance 1792, the limit, so the parse is 1792 literals, the 2-byte match
        // and 70 literals; gap 1791 gives 1793, so all 2 + 1791 + 2 + 70 = 1865 bytes (distance +
        // 72) stay one literal run.
        if (distance <= 1792) {
            expected = {{distance, 0}, {distance, 2}, {70, 0}};
        } else {
            expected = {{distance + 72, 0}};
        }
        EXPECT_EQ(shapeOf(chunks[0].tokens), expected) << "distance " << distance;
    }
}

TEST(LZ2min, ShortMatchIsTakenEvenWhenTheNextPositionMatchesLonger) {
    // "ab" at 0, "bcdefgh" at 10; at 20 "abcdefgh": "ab" (distance 20) is
    // found first and taken although "bcdefgh" would be longer.
    Bytes input = {'a', 'b', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'b', 'c', 'd', 'e',
                   'f', 'g', 'h', 'Y', 'Z', '0', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The last 60 unique-pair bytes lift the input to 88 bytes, over the 64-byte floor below which
    // no match is searched.
    Bytes tail = uniquePairBytes(60000);
    input.insert(input.end(), tail.end() - 60, tail.end());
    EngineHarness harness(0, input);
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 1u);
    auto shape = shapeOf(chunks[0].tokens);
    ASSERT_GE(shape.size(), 3u);
    EXPECT_EQ(shape[0], (Expected{20, 0}));
    EXPECT_EQ(shape[1], (Expected{20, 2}));
    // After "ab" at offset 20, "cdefgh" at 22 matches offset 11 (distance 11, length 6).
    EXPECT_EQ(shape[2], (Expected{11, 6}));
}

TEST(LZ2min, EqualLengthsTakeTheNearestCandidate) {
    // word, fresh, word, fresh, word: the last word matches both earlier ones
    // equally long (to the end of the input); the nearer one wins.
    DistinctPairBuilder builder;
    builder.fresh(8);
    const int first = builder.bytes()[0];
    builder.fresh(100, first).copy(0, 8).fresh(100, first).copy(0, 8);
    EngineHarness harness(0, builder.bytes());
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 1u);
    // The word at 108 copies the one at 0 (distance 108); the last word at 216 could copy either 0
    // (distance 216) or 108 (distance 108), and the nearer one is taken.
    EXPECT_EQ(shapeOf(chunks[0].tokens), (std::vector<Expected>{{108, 0}, {108, 8}, {100, 0}, {108, 8}}));
}

// Random bytes of exactly one read length must give 16 chunks of 16128 bytes each, and count every
// byte as input.
TEST(LZ2min, InputsOfExactlyOneReadAndOneByteMore) {
    const Bytes exact = randomBytes(fxe0ReadLength, 7);
    EngineHarness harness(0, exact);
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 16u);
    for (const auto& chunk : chunks) {
        int32_t covered = 0;
        for (const Token& token : chunk.tokens) covered += token.length == 0 ? token.distanceOrCount : token.length;
        EXPECT_EQ(covered, 16128);
    }
    EXPECT_EQ(harness.engine().inputByteCount(), static_cast<int32_t>(fxe0ReadLength));

    Bytes oneMore = exact;
    oneMore.push_back(0x5A);
    EngineHarness longer(0, oneMore);
    auto longerChunks = longer.allChunks();
    ASSERT_EQ(longerChunks.size(), 17u);
    // One more byte must leave the first 16 chunks byte for byte unchanged and put the extra byte
    // alone in a 17th chunk as a one-byte literal.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(longerChunks[i].bytes, chunks[i].bytes) << "chunk " << i;
    ASSERT_EQ(longerChunks[16].tokens.size(), 1u);
    EXPECT_EQ(longerChunks[16].tokens[0].distanceOrCount, 1);
    EXPECT_EQ(*longerChunks[16].tokens[0].source, 0x5A);
}

TEST(LZ2min, MatchesReachIntoEarlierChunksButNotPastTheWindow) {
    // A block of unique bytes repeated: once right behind a chunk boundary
    // (reachable), once exactly a window behind (still reachable) and once
    // more than a window behind (not reachable).
    const Bytes unique = uniquePairBytes(16128 + 300);
    Bytes input(unique.begin(), unique.begin() + 16128);  // chunk 1, all literals
    Bytes block(unique.begin(), unique.begin() + 100);
    input.insert(input.end(), block.begin(), block.end());  // chunk 2 starts with a copy of bytes 0..99
    EngineHarness harness(0, input);
    auto chunks = harness.allChunks();
    ASSERT_EQ(chunks.size(), 2u);
    // The copy at 16128 is one match at distance 16128, exactly a chunk (and the window) behind
    // its source.
    EXPECT_EQ(shapeOf(chunks[1].tokens), (std::vector<Expected>{{16128, 100}}));

    DistinctPairBuilder farther;
    farther.fresh(100);
    // 100 + 16029 puts the copy 16129 bytes after its source, one past the window, so the second
    // chunk's 101 bytes stay one literal run.
    farther.fresh(16029, farther.bytes()[0]).copy(0, 100);  // the copy starts 16129 bytes back
    EngineHarness tooFar(0, farther.bytes());
    auto farChunks = tooFar.allChunks();
    ASSERT_EQ(farChunks.size(), 2u);
    EXPECT_EQ(shapeOf(farChunks[1].tokens), (std::vector<Expected>{{101, 0}})) << "the copy lies beyond the window";
}

// Replays every token against the input for both engines: literal bytes must equal the input, and
// each match must be at least 2 long, reach no further back than the current offset, and repeat
// the bytes it points to.
TEST(LZ2min, EveryInputByteBelongsToExactlyOneToken) {
    for (int32_t algorithm : {0, 2}) {
        Bytes input = dataFile("licenses.txt");
        EngineHarness harness(algorithm, input);
        auto chunks = harness.allChunks();
        size_t at = 0;
        for (const auto& chunk : chunks) {
            for (const Token& token : chunk.tokens) {
                if (token.length == 0) {
                    ASSERT_GE(token.distanceOrCount, 1);
                    ASSERT_TRUE(std::equal(token.source, token.source + token.distanceOrCount, input.begin() + at));
                    at += token.distanceOrCount;
                } else {
                    ASSERT_GE(token.length, 2);
                    ASSERT_LE(static_cast<size_t>(token.distanceOrCount), at);
                    for (int32_t i = 0; i < token.length; ++i) {
                        ASSERT_EQ(input[at + i], input[at + i - token.distanceOrCount]);
                    }
                    at += token.length;
                }
            }
        }
        EXPECT_EQ(at, input.size());
        Cruncher& engine = harness.engine();
        // The engine's own counters must agree: literal plus match bytes equal the input bytes,
        // which equal the input size.
        EXPECT_EQ(engine.literalByteCount() + engine.matchByteCount(), engine.inputByteCount());
        EXPECT_EQ(engine.inputByteCount(), static_cast<int32_t>(input.size()));
    }
}

}  // namespace

namespace {

// Data that gives long chains and many equal-length candidates: random
// letters of a small alphabet with repeated phrases.
Bytes smallAlphabetText(size_t length, uint32_t seed, int alphabet) {
    // Each random byte becomes one of `alphabet` letters; then from offset 1000, every 2711 bytes,
    // 40 + at % 200 bytes from 1000 back are copied in (at 3711: 151 bytes from 2711), and the at
    // + 300 bound keeps each copy inside the buffer.
    Bytes bytes = randomBytes(length, seed);
    for (auto& byte : bytes) byte = static_cast<uint8_t>('a' + byte % alphabet);
    for (size_t at = 1000; at + 300 < length; at += 2711) {
        std::copy(bytes.begin() + static_cast<long>(at - 1000),
                  bytes.begin() + static_cast<long>(at - 1000 + 40 + at % 200), bytes.begin() + static_cast<long>(at));
    }
    return bytes;
}

struct ParseCase {
    const char* name;
    Bytes input;
};

// Five inputs, two engines and two chunks-per-read settings: every chunk's token shape must equal
// the reference parse chunk for chunk.
TEST(LZ2min, ParseEqualsTheChainByChainWalk) {
    const Bytes program = dataFile("newlib-libc-thumb.gxb");
    const Bytes mixed = dataFile("mixed.bin");
    const std::vector<ParseCase> cases = {
        {"thumb program", Bytes(program.begin(), program.begin() + 150000)},
        {"four letters", smallAlphabetText(120000, 21, 4)},
        {"two letters", smallAlphabetText(70000, 22, 2)},
        {"text", dataFile("licenses.txt")},
        {"mixed", Bytes(mixed.begin(), mixed.begin() + 100000)},
    };
    for (const auto& c : cases) {
        for (int32_t algorithm : {0, 2}) {
            // One chunk per read block puts a block boundary behind every chunk.
            for (int32_t chunksPerRead : {1, 3}) {
                SCOPED_TRACE(std::string(c.name) + ", FXE" + std::to_string(algorithm) + ", " +
                             std::to_string(chunksPerRead) + " chunks per read");
                EngineHarness harness(algorithm, c.input, chunksPerRead);
                auto chunks = harness.allChunks();
                auto expected = referenceParse(c.input, algorithm == 0 ? fxe0Parse : fxe2Parse);
                ASSERT_EQ(chunks.size(), expected.size());
                for (size_t i = 0; i < chunks.size(); ++i) {
                    std::vector<ParseShape> got;
                    for (const Token& token : chunks[i].tokens) got.push_back({token.distanceOrCount, token.length});
                    ASSERT_TRUE(got == expected[i]) << "chunk " << i << " differs";
                }
            }
        }
    }
}

TEST(LZ2min, AnEngineStartedAgainParsesAsAFreshOne) {
    // The second input repeats pieces of the first, so a head, a chain link
    // or a history byte left over from the first would show as a match into it.
    const Bytes first = dataFile("licenses.txt");
    // 10000 bytes from offset 20000 of the first input, then 8000 from offset 1000, filling all
    // 18000 bytes.
    Bytes second(18000);
    std::copy(first.begin() + 20000, first.begin() + 30000, second.begin());
    std::copy(first.begin() + 1000, first.begin() + 9000, second.begin() + 10000);
    for (int32_t algorithm : {0, 2}) {
        SCOPED_TRACE("FXE" + std::to_string(algorithm));
        const AlgorithmDescriptor& row = algorithmDescriptors[algorithm];
        auto engine = createCruncher(algorithm, 1);
        TokenList tokens(row.tokenCapacity);
        // Starts the engine on a new reader and calls crunch until it returns 0 or less; each
        // positive return leaves one chunk's tokens in `tokens`.
        auto parse = [&](const Bytes& input) {
            MemoryInput reader(input);
            CrunchParameters parameters = parametersFrom(row, &reader, &tokens);
            engine->start(parameters);
            std::vector<std::vector<ParseShape>> chunks;
            bool stored = false;
            while (engine->crunch(parameters, stored) > 0) {
                chunks.emplace_back();
                for (int32_t t = 0; t < tokens.count; ++t) {
                    chunks.back().push_back({tokens.items[t].distanceOrCount, tokens.items[t].length});
                }
            }
            return chunks;
        };
        // The result is thrown away; this parse only leaves whatever state the engine keeps.
        parse(first);
        EXPECT_TRUE(parse(second) == referenceParse(second, algorithm == 0 ? fxe0Parse : fxe2Parse));
    }
}

}  // namespace
