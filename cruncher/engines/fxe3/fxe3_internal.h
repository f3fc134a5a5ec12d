// The FXE3 engine's internal interface, for tests and benchmarks: encoding
// with a forced filter and settings, and how the engine picks them.
#pragma once

#include <cstdint>
#include <vector>

#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_estimate.h"
#include "engines/fxe3/fxe3_model.h"
#include "engines/fxe3/fxe3_parser.h"
#include "engines/fxe3/fxe3_transforms.h"

namespace fxe3 {

// The stream (2-byte header, range-coded data, CRC-32) of `input` with
// exactly this filter and these settings (lc 0..4, lp 0..2, pb 0..2,
// lc + lp <= 4; anything else throws std::invalid_argument), by the optimal
// parse.
std::vector<uint8_t> encodeWithSettings(const uint8_t* input, uint32_t length, const Settings& settings,
                                        const Fxe3Progress& progress = {});

// The stream's first byte holds the filter in its low bits, this flag when
// a table of block transforms follows the second byte, the second flag
// when the table holds picture blocks and the row width (2 bytes) follows
// it, and the third when a byte with the block size (blocks of 2 to the
// power of it bytes) comes before the table.
constexpr uint8_t transformsFlag = 0x10;
constexpr uint8_t rowWidthFlag = 0x20;
constexpr uint8_t blockBitsFlag = 0x40;

// encodeWithOptions with block transforms: `table` holds a code per block
// of 2 to the power `blockBits` bytes (missing entries are 0); a table of
// zeros is not stored.
std::vector<uint8_t> encodeWithTransforms(const uint8_t* input, uint32_t length, const Settings& settings,
                                          const std::vector<uint8_t>& table, const ParseOptions& options,
                                          const Fxe3Progress& progress = {}, uint32_t blockBits = defaultBlockBits);

// The stream header for these settings and transforms: 2 bytes, and, when
// the table holds a transform, the block size unless it is 64 KB, the
// table, and the row width if it has picture blocks.
std::vector<uint8_t> streamHeader(const Settings& settings, const std::vector<uint8_t>& table,
                                  uint32_t blockBits = defaultBlockBits);

// The bytes the coder sees: the input with the filter and the block
// transforms applied, the transform table and its block size.
struct Prepared {
    std::vector<uint8_t> data;
    std::vector<uint8_t> table;
    uint32_t blockBits = defaultBlockBits;
};

// With the filter and the transforms the engine chooses for this filter.
Prepared prepare(const uint8_t* input, uint32_t length, uint8_t filter);
// With the filter and the given table (missing entries 0) of blocks of 2
// to the power `blockBits` bytes.
Prepared prepare(const uint8_t* input, uint32_t length, uint8_t filter, const std::vector<uint8_t>& table,
                 uint32_t blockBits = defaultBlockBits);

// The parse options encodeFxe3 uses for an input of `length` bytes.
ParseOptions defaultParseOptions(uint32_t length);

// encodeWithSettings with other parse options (for tests and experiments).
std::vector<uint8_t> encodeWithOptions(const uint8_t* input, uint32_t length, const Settings& settings,
                                       const ParseOptions& options, const Fxe3Progress& progress = {});

// The filters worth trying on `input`, from how many places each would
// change: 0 (none) unless branches abound, 1 (ARM) and 2 (Thumb) when their
// places are more frequent than in random bytes, 1 also when a 64 KB block
// looks like ARM code. encodeFxe3 chooses among several by the real cost
// of a sample.
std::vector<uint8_t> candidateFilters(const uint8_t* input, uint32_t length);

// Every candidate filter with every setting, ranked by the cost of a quick
// parse (fastParse) of the filtered input: cheapest first. Empty input: none.
std::vector<Estimate> rankCandidates(const uint8_t* input, uint32_t length);

// The best-ranked filter and settings (all 0 for an empty input).
Settings chooseSettings(const uint8_t* input, uint32_t length);

// encodeFxe3 with the best `candidates` of the ranking parsed in full, one
// after the other, keeping the smallest stream (encodeFxe3 parses 1).
std::vector<uint8_t> encodeBest(const uint8_t* input, uint32_t length, uint32_t candidates,
                                const Fxe3Progress& progress = {});

// A copy of `input` with `filter` (0, 1 or 2) applied.
std::vector<uint8_t> filteredCopy(const uint8_t* input, uint32_t length, uint8_t filter);

}  // namespace fxe3
