// `pressling -d` writes FXE2 crunched data by default and with -A 2: the
// output decodes back to the input, byte for byte as the engine codes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/fxe2_decoder.h"
#include "support/fxe2_stream.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

// Each sample is crunched with plain -d and with -d -A 2, so both give FXE2. The file must equal
// crunchFxe2 run in this process byte for byte, and it must decode back to the input.
TEST(Fxe2Cli, RawOutputDecodesToTheInput) {
    ScratchDir scratch;
    for (const char* name : {"licenses.txt", "mixed.bin", "newlib-libc-thumb.gxb", "newlib-libm-arm-gap.gxb"}) {
        const Bytes input = dataFile(name);
        writeFile(scratch.file(name), input);
        for (const std::vector<std::string>& options : {std::vector<std::string>{"-d"}, {"-d", "-A", "2"}}) {
            std::vector<std::string> arguments = options;
            arguments.push_back(scratch.file(name));
            arguments.push_back(scratch.file("out.bin"));
            const ProgramRun run = runPressling(arguments);
            ASSERT_EQ(run.status, 0) << name << "\n" << run.errors;
            const Bytes crunched = readFile(scratch.file("out.bin"));
            EXPECT_EQ(crunched, crunchFxe2(input).data) << name << ": differs from the engine run in-process";
            EXPECT_TRUE(decodeFxe2(crunched) == input) << name;
        }
    }
}

TEST(Fxe2Cli, SmallestInputs) {
    ScratchDir scratch;
    const struct {
        Bytes input;
        size_t size;
    } cases[] = {{{}, 12}, {{0x78}, 68}};
    for (const auto& c : cases) {
        writeFile(scratch.file("in.bin"), c.input);
        const ProgramRun run = runPressling({"-d", scratch.file("in.bin"), scratch.file("out.bin")});
        ASSERT_EQ(run.status, 0) << run.errors;
        const Bytes crunched = readFile(scratch.file("out.bin"));
        EXPECT_EQ(crunched.size(), c.size);
        EXPECT_EQ(decodeFxe2(crunched), c.input);
    }
}

}  // namespace
