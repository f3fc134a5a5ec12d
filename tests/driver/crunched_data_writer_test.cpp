#include <gtest/gtest.h>

#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/token_list.h"
#include "support/memory_streams.h"
#include "support/test_files.h"

namespace {

// An output whose n-th write fails, as on a full disk.
class FailingOutput : public MemoryOutput {
public:
    explicit FailingOutput(int failingWrite) : failingWrite(failingWrite) {}
    int32_t write(const uint8_t* buffer, int32_t count) override {
        if (++writes == failingWrite) return -1;
        return MemoryOutput::write(buffer, count);
    }
    int writes = 0;

private:
    int failingWrite;
};

struct WriteRun {
    int32_t result;
    std::string errors;
    std::string output;
};

WriteRun crunchInto(OutputStream& output, const Bytes& input, int32_t algorithm = 0) {
    auto engine = createCruncher(algorithm, 16);
    TokenList tokens(algorithmDescriptors[algorithm].tokenCapacity);
    MemoryInput reader(input);
    CrunchParameters parameters = parametersFrom(algorithmDescriptors[algorithm], &reader, &tokens);
    engine->start(parameters);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int32_t result = writeCrunchedData(*engine, parameters, output, algorithm == 0 ? fxe0Magic : fxe2Magic,
                                             static_cast<int32_t>(input.size()));
    std::string output_text = ::testing::internal::GetCapturedStdout();
    return {result, ::testing::internal::GetCapturedStderr(), output_text};
}

TEST(CrunchedDataWriter, EveryFailedWriteIsReported) {
    // One chunk of 4 bytes: the writes are prefix, chunk, end marker and 2 bytes of padding.
    const Bytes input = {0x41};
    struct Case {
        int failingWrite;
        const char* message;
    };
    for (const Case& c : {Case{1, "** Error writing file (1)..\n"}, Case{2, "** Error writing file (2)..\n"},
                          Case{3, "** Error writing file (1)..\n"}, Case{4, "** Error writing file (1)..\n"}}) {
        SCOPED_TRACE(c.failingWrite);
        FailingOutput output(c.failingWrite);
        WriteRun run = crunchInto(output, input);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_EQ(output.writes, c.failingWrite) << "nothing is written after a failure";
    }
}

TEST(CrunchedDataWriter, PaddingFollowsTheEndMarker) {
    // After the end marker 14 bytes need two zero bytes; 16 bytes (a 6-byte
    // chunk: literal, then a match of 99) need none, and no padding write.
    struct Case {
        Bytes input;
        int writes;
    };
    for (const Case& c : {Case{{0x41}, 4}, Case{Bytes(100, 'x'), 3}}) {
        FailingOutput output(0);
        WriteRun run = crunchInto(output, c.input);
        EXPECT_EQ(run.result, 16);
        EXPECT_EQ(output.bytes.size(), 16u);
        EXPECT_EQ(output.writes, c.writes);
        EXPECT_EQ(run.errors, "");
        if (c.writes == 4) {
            EXPECT_EQ(output.bytes[14], 0);
            EXPECT_EQ(output.bytes[15], 0);
        }
    }
}

TEST(CrunchedDataWriter, ProgressLineEveryTenChunks) {
    // 25 stored-size FXE2 chunks of 32767 random bytes: rewritten after chunks 10 and 20.
    const Bytes input = randomBytes(25 * 32767, 9);
    MemoryOutput output;
    showProgress(true);  // as on a terminal
    WriteRun run = crunchInto(output, input, 2);
    showProgress(false);
    ASSERT_GT(run.result, 0);
    EXPECT_EQ(run.output, "Crunching (0/819175)\rCrunching (327670/819175)\rCrunching (655340/819175)");
    // Each chunk word is the engine's size less 2.
    const uint32_t firstWord = output.bytes[8] | (output.bytes[9] << 8);
    EXPECT_EQ(firstWord & 1, 0u) << "FXE2 chunks have even sizes";
}

}  // namespace
