// pressling's FXE and GXB outputs, unpacked by their own stubs on the
// emulated handheld: every run must hand exactly the input to SWI 0x05.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "container/stub_images.h"
#include "support/emulator/gxb_wrapping.h"
#include "support/emulator/stub_run.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

constexpr uint32_t fastFrequency = 132000000;
constexpr uint32_t fastSetting = 0x24001;

struct Output {
    Bytes program;  // stub and crunched data
    Bytes file;
    std::string errors;
};

// Crunches `input` with pressling and the given options; FXE unless -g is among them.
Output crunch(const Bytes& input, int algorithm, std::vector<std::string> options) {
    ScratchDir dir;
    writeFile(dir.file("in.gxb"), input);
    std::vector<std::string> arguments{"-A", std::to_string(algorithm)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(dir.file("in.gxb"));
    arguments.push_back(dir.file("out"));
    const ProgramRun run = runPressling(arguments);
    EXPECT_EQ(run.status, 0) << run.errors;
    Output output;
    output.file = readFile(dir.file("out"));
    output.errors = run.errors;
    bool fxe = true;
    for (const auto& option : options) fxe = fxe && option != "-g";
    output.program = programPart(output.file, fxe);
    return output;
}

// Runs the stub and checks what reaches SWI 0x05.
void expectUnpacks(const Bytes& program, const Bytes& input, uint32_t runAddress, bool fast,
                   const StubRunOptions& options = {}) {
    const UnpackedProgram result = runStubProgram(program, static_cast<uint32_t>(input.size()), options);
    expectUnpackedExactly(result, input, runAddress, fast);
}

uint32_t stubDataStart(int algorithm) {
    return 0x0C000000 + static_cast<uint32_t>(algorithm == 0 ? fxe0StubLength : fxe2StubLength);
}

const uint8_t* stubImage(int algorithm) { return algorithm == 0 ? fxe0StubImage : fxe2StubImage; }

uint32_t wordAt(const Bytes& bytes, size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// The output's stub: the words the cruncher never changes equal the image,
// the parameter words describe the crunched data behind it.
void expectStubWords(const Bytes& program, int algorithm, uint32_t runAddress, bool fast) {
    const int32_t length = algorithm == 0 ? fxe0StubLength : fxe2StubLength;
    ASSERT_GE(program.size(), static_cast<size_t>(length));
    const uint8_t* image = stubImage(algorithm);
    EXPECT_TRUE(std::equal(image, image + 16, program.begin()));
    EXPECT_TRUE(std::equal(image + 28, image + 52, program.begin() + 28));
    EXPECT_TRUE(std::equal(image + 64, image + length, program.begin() + 64));
    const uint32_t crunchedEnd = 0x0C000000 + static_cast<uint32_t>(program.size());
    EXPECT_EQ(wordAt(program, 16), crunchedEnd + 8);
    EXPECT_EQ(wordAt(program, 20), crunchedEnd);
    EXPECT_EQ(wordAt(program, 24), crunchedEnd + 8);
    EXPECT_EQ(wordAt(program, 52), runAddress);
    EXPECT_EQ(wordAt(program, 56), fast ? fastFrequency : 0u);
    EXPECT_EQ(wordAt(program, 60), fast ? fastSetting : 0u);
}

// ---------------------------------------------------------------------------
// The real programs of the sample corpus, FXE output, with different answers
// of SWI 0x0B.

struct ProgramCase {
    const char* file;
    int algorithm;
    StubRunOptions top;
};

class BundledProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(BundledProgram, UnpacksToExactlyTheInput) {
    const ProgramCase& c = GetParam();
    const Bytes input = dataFile(c.file);
    const Output output = crunch(input, c.algorithm, {});
    // A program with a gap runs at its data start, the others right behind the stub.
    const uint32_t dataStart = wordAt(input, 12);
    const uint32_t runAddress = dataStart != wordAt(input, 8) ? dataStart : stubDataStart(c.algorithm);
    expectStubWords(output.program, c.algorithm, runAddress, false);
    expectUnpacks(output.program, input, runAddress, false, c.top);
}

StubRunOptions top(uint32_t address) {
    StubRunOptions options;
    options.memoryTop = address;
    return options;
}

StubRunOptions tightTop() {
    StubRunOptions options;
    options.tightTop = true;
    return options;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BundledProgram,
                         testing::Values(ProgramCase{"newlib-libcm-arm.gxb", 0, top(0x0C7F0000)},
                                         ProgramCase{"newlib-libcm-arm.gxb", 2, top(0x0C7F0000)},
                                         ProgramCase{"newlib-libc-thumb.gxb", 0, tightTop()},
                                         ProgramCase{"newlib-libc-thumb.gxb", 2, tightTop()},
                                         ProgramCase{"newlib-libm-arm-gap.gxb", 0, top(0x0C7E1233)},
                                         ProgramCase{"newlib-libm-arm-gap.gxb", 2, top(0x0C7E1233)},
                                         ProgramCase{"newlib-cxx-arm.gxb", 0, top(0x0C7FF000)},
                                         ProgramCase{"newlib-cxx-arm.gxb", 2, tightTop()}),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name + (info.param.algorithm == 0 ? "_FXE0" : "_FXE2");
                         });

// ---------------------------------------------------------------------------
// Small and unusual inputs, both algorithms, GXB and FXE output, with and
// without the clock call.

struct InputCase {
    const char* name;
    Bytes payload;  // behind a GXB header stating the exact length
};

std::vector<InputCase> unusualInputs() {
    Bytes run(100000, 0xA5);  // one byte over several chunks of either algorithm
    Bytes ramp;
    for (int i = 0; i < 70000; ++i) ramp.push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));
    const Bytes mixed = dataFile("mixed.bin");
    return {
        {"HeaderOnly", {}},
        {"OneByte", {0x78}},
        {"FewBytes", {1, 2, 3, 1, 2, 3, 1}},
        {"Random", randomBytes(70000, 7)},
        {"OneByteRun", run},
        {"Ramp", ramp},
        {"Text", dataFile("licenses.txt")},
        {"Mixed", mixed},
    };
}

struct OutputCase {
    int algorithm;
    bool gxb;
    bool fast;
};

class UnusualInput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnusualInput, UnpacksToExactlyTheInput) {
    const OutputCase& c = GetParam();
    uint32_t seed = 1;
    for (const InputCase& input : unusualInputs()) {
        SCOPED_TRACE(input.name);
        std::vector<std::string> options;
        if (c.gxb) options.push_back("-g");
        if (c.fast) options.push_back("-f");
        const Bytes gxb = makeGxb(input.payload);
        const Output output = crunch(gxb, c.algorithm, options);
        expectStubWords(output.program, c.algorithm, stubDataStart(c.algorithm), c.fast);
        StubRunOptions run;
        run.junkSeed = seed++;
        run.tightTop = seed % 2 == 0;
        expectUnpacks(output.program, gxb, stubDataStart(c.algorithm), c.fast, run);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnusualInput,
                         testing::Values(OutputCase{0, false, false}, OutputCase{0, true, true},
                                         OutputCase{2, false, true}, OutputCase{2, true, false}),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                             return std::string(info.param.algorithm == 0 ? "FXE0" : "FXE2") +
                                    (info.param.gxb ? "_GXB" : "_FXE") + (info.param.fast ? "_Fast" : "");
                         });

// ---------------------------------------------------------------------------

// An empty input is possible only as raw output; wrapped as GXB output it
// still unpacks to just the length word.
TEST(EmptyInput, UnpacksToTheLengthWordAlone) {
    for (int algorithm : {0, 2}) {
        SCOPED_TRACE(algorithm);
        ScratchDir dir;
        writeFile(dir.file("empty"), Bytes{});
        const ProgramRun run =
            runPressling({"-d", "-A", std::to_string(algorithm), dir.file("empty"), dir.file("out")});
        ASSERT_EQ(run.status, 0) << run.errors;
        const Bytes crunched = readFile(dir.file("out"));
        ASSERT_EQ(crunched.size(), 12u);
        const Bytes program = wrapAsGxb(algorithm, crunched, StubParameters{0, 0, 0, 0, 0});
        expectUnpacks(program, {}, stubDataStart(algorithm), false);
    }
}

// A program whose data section starts at an odd address, behind a gap: the
// stub writes the block there, the length word byte by byte.
TEST(GapInput, UnpacksAtAnOddDataStart) {
    constexpr uint32_t dataStart = 0x0C030001;
    const Bytes code = randomBytes(3000, 11);
    Bytes data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<uint8_t>(i % 251 < 40 ? i : i / 7));
    Bytes gxb(28, 0);
    const uint32_t header[] = {0xEA000005, 0x0C000000, 0x0C000000 + 28 + static_cast<uint32_t>(code.size()),
                               dataStart,  0,          dataStart + static_cast<uint32_t>(data.size()),
                               0};
    for (size_t i = 0; i < 28; ++i) gxb[i] = static_cast<uint8_t>(header[i / 4] >> (8 * (i % 4)));
    gxb.insert(gxb.end(), code.begin(), code.end());
    gxb.insert(gxb.end(), data.begin(), data.end());
    for (int algorithm : {0, 2}) {
        SCOPED_TRACE(algorithm);
        const Output output = crunch(gxb, algorithm, {});
        expectStubWords(output.program, algorithm, dataStart, false);
        expectUnpacks(output.program, gxb, dataStart, false, algorithm == 0 ? tightTop() : top(0x0C7F0002));
    }
}

// The largest input that gets no oversize warning: its block ends right at
// the limit, and the stub must still unpack it with the moved data above.
TEST(NearOversizeLimit, LargestQuietInputUnpacks) {
    for (int algorithm : {0, 2}) {
        SCOPED_TRACE(algorithm);
        const uint32_t size = 0x0C780000 - stubDataStart(algorithm) - 8;
        Bytes payload(size - 28, 0);
        for (size_t i = 0; i < payload.size(); i += 4093) payload[i] = static_cast<uint8_t>(i >> 12);
        const Bytes gxb = makeGxb(payload);
        const Output output = crunch(gxb, algorithm, {"-g"});
        EXPECT_EQ(output.errors.find("oversized"), std::string::npos);
        expectUnpacks(output.program, gxb, stubDataStart(algorithm), false, top(0x0C7FE000));
    }
}

}  // namespace
