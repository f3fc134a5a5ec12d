// The FXE2 engine's guard against the chunk buffer: a chunk fits a buffer of
// exactly its size and is refused by one a byte smaller. The chunks here end
// at various bit positions within their last word, so a guard that counted
// whole words too few would accept a chunk one or two bytes too large.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engines/fxe2_cruncher.h"
#include "engines/token_list.h"
#include "support/fxe2_stream.h"
#include "support/test_files.h"

namespace {

// The size codeTokens gives for `literals` with a capacity of `capacity`.
int32_t codedSize(const std::vector<uint8_t>& literals, int32_t capacity) {
    std::vector<uint8_t> buffer(chunkBufferSize, 0);
    TokenList tokens(Fxe2Cruncher::chunkLength);
    CrunchParameters parameters = fxe2Parameters(buffer.data(), nullptr, &tokens);
    Fxe2Cruncher engine(16);
    engine.start(parameters);
    parameters.outputCapacity = capacity;
    tokens.append(static_cast<int32_t>(literals.size()), 0, literals.data());
    return engine.codeTokens(parameters);
}

TEST(Fxe2SizeGuard, AChunkFitsItsExactSizeAndNotOneByteLess) {
    for (size_t count = 1; count <= 16; ++count) {
        const std::vector<uint8_t> literals = randomBytes(count * 7, static_cast<uint32_t>(count));
        const int32_t size = codedSize(literals, chunkBufferSize);
        ASSERT_GT(size, 0);
        EXPECT_EQ(codedSize(literals, size), size) << count * 7 << " literals";
        EXPECT_EQ(codedSize(literals, size - 1), -1) << count * 7 << " literals";
    }
}

}  // namespace
