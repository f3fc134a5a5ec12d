// The device library (libunpress.a) on the emulated handheld, called by a
// C caller built for ARMv4T: pictures, sounds and the sample programs
// crunched by pressling -d come back byte for byte, through unpress and
// through each format's own entry, from ARM and from Thumb code, in a
// separate buffer and in place at the documented margin; FXE3 block
// transforms of every code, their table also when the program has been
// unpacked over it; a too small buffer is refused before any write;
// damaged streams and FXE3 stream headers out of range never write outside
// the output buffer and the working memory (the emulator checks every
// write) and never run away; the bounded entries read nothing outside the
// crunched bytes they are given (the emulator checks every read), on the
// same damaged streams and on streams cut short, for at most 10 % more
// instructions per byte; misaligned working memory and FXE2 data are
// refused before any write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_transforms.h"
#include "support/emulator/device_call.h"
#include "support/fxe3_stream.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

// The figures of device/unpress.h.
constexpr int32_t errorNotCrunched = -1;
constexpr int32_t errorFormat = -2;
constexpr int32_t errorTooSmall = -3;
constexpr int32_t errorMalformed = -4;
constexpr int32_t errorAlignment = -5;

uint32_t workBytes(int algorithm) { return algorithm == 0 ? 0 : algorithm == 2 ? 3024 : 46144; }

// UNPRESS_FXEn_MARGIN.
uint32_t margin(int algorithm, uint32_t length) {
    return algorithm == 0 ? 20 + 4 * (length / 32 + length / 8192) : (algorithm == 2 ? 516 : 68) + 4 * (length / 32);
}

// `pressling -d -A algorithm` of `input`.
Bytes crunch(const Bytes& input, int algorithm) {
    ScratchDir dir;
    writeFile(dir.file("in"), input);
    const ProgramRun run = runPressling({"-d", "-A", std::to_string(algorithm), dir.file("in"), dir.file("out")});
    EXPECT_EQ(run.status, 0) << run.errors;
    return readFile(dir.file("out"));
}

// The crunched sample files, each made once.
const Bytes& crunchedSample(const std::string& name, int algorithm) {
    static std::map<std::pair<std::string, int>, Bytes> made;
    auto found = made.find({name, algorithm});
    if (found == made.end())
        found = made.emplace(std::make_pair(name, algorithm), crunch(dataFile(name), algorithm)).first;
    return found->second;
}

DeviceMachine& machine(const std::string& state) {
    static DeviceMachine arm(deviceCaller("arm"));
    static DeviceMachine thumb(deviceCaller("thumb"));
    return state == "thumb" ? thumb : arm;
}

void expectUnpacked(const DeviceResult& result, const Bytes& input) {
    ASSERT_EQ(result.failure, "");
    EXPECT_TRUE(result.registersKept);
    ASSERT_EQ(result.returned, static_cast<int32_t>(input.size()));
    EXPECT_TRUE(std::equal(input.begin(), input.end(), result.after.begin())) << "the output differs";
}

// Every sample program and the game's pictures and sounds, each format;
// with FXE3, the tables take deltas, the photograph the row delta and the
// voice a byte delta.
const std::vector<std::string> samples{
    "newlib-libcm-arm.gxb",          "newlib-libc-thumb.gxb",   "newlib-cxx-arm.gxb",
    "newlib-libm-arm-gap.gxb",       "tables-arm.gxb",          "device/photo-320x240.rgb555",
    "device/present-sprites.rgb555", "device/shutter-11025.s8", "device/voice-11025.s8"};

class DeviceRoundTrip : public testing::TestWithParam<std::tuple<int, std::string>> {};

// Through unpress from ARM code, into a buffer of exactly the length.
TEST_P(DeviceRoundTrip, UnpacksIntoASeparateBuffer) {
    const auto& [algorithm, name] = GetParam();
    const Bytes input = dataFile(name);
    DeviceCall call;
    call.crunched = crunchedSample(name, algorithm);
    call.capacity = static_cast<uint32_t>(input.size());
    call.workBytes = workBytes(algorithm);
    expectUnpacked(machine("arm").call(call), input);
}

// Through the format's own entry from Thumb code, the crunched data at the
// end of a buffer of the length rounded up to 4 plus the margin.
TEST_P(DeviceRoundTrip, UnpacksInPlaceAtTheMargin) {
    const auto& [algorithm, name] = GetParam();
    const Bytes input = dataFile(name);
    DeviceCall call;
    call.entry = algorithm;
    call.crunched = crunchedSample(name, algorithm);
    const uint32_t length = static_cast<uint32_t>(input.size());
    call.capacity = ((length + 3) & ~3u) + margin(algorithm, length);
    call.workBytes = workBytes(algorithm);
    call.inPlace = true;
    expectUnpacked(machine("thumb").call(call), input);
}

// Random bytes, which grow the most when crunched, from a single byte to
// more than two chunks of FXE0 and FXE2.
TEST(DeviceInPlace, HoldsForRandomBytesAtTheMargin) {
    for (int algorithm : {0, 2, 3}) {
        for (uint32_t length : {1u, 100u, 5000u, 70000u}) {
            const Bytes input = randomBytes(length, length + static_cast<uint32_t>(algorithm));
            DeviceCall call;
            call.entry = algorithm;
            call.crunched = crunch(input, algorithm);
            call.capacity = ((length + 3) & ~3u) + margin(algorithm, length);
            call.workBytes = workBytes(algorithm);
            call.inPlace = true;
            SCOPED_TRACE("FXE" + std::to_string(algorithm) + ", " + std::to_string(length) + " bytes");
            expectUnpacked(machine("arm").call(call), input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, DeviceRoundTrip,
                         testing::Combine(testing::Values(0, 2, 3), testing::ValuesIn(samples)),
                         [](const testing::TestParamInfo<DeviceRoundTrip::ParamType>& info) {
                             std::string name =
                                 "FXE" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// The bounded entries on every sample, FXE0 and FXE2: through
// unpress_bounded from ARM code into a separate buffer and through the
// format's own entry from Thumb code in place, given exactly the crunched
// bytes (no padding), every read checked; the same bytes as unpress, for
// at most 10 % more instructions per byte over all samples.
TEST(DeviceBounded, UnpacksEverySampleReadingOnlyItsBytes) {
    for (int algorithm : {0, 2}) {
        uint64_t bytes = 0;
        uint64_t plain = 0;
        uint64_t bounded = 0;
        for (const std::string& name : samples) {
            SCOPED_TRACE("FXE" + std::to_string(algorithm) + " " + name);
            const Bytes input = dataFile(name);
            const uint32_t length = static_cast<uint32_t>(input.size());
            DeviceCall call;
            call.crunched = crunchedSample(name, algorithm);
            while (call.crunched.size() > 8 && call.crunched.back() == 0) call.crunched.pop_back();
            call.capacity = length;
            call.workBytes = workBytes(algorithm);
            const DeviceResult unbounded = machine("arm").call(call);
            expectUnpacked(unbounded, input);
            call.bounded = true;
            const DeviceResult result = machine("arm").call(call);
            expectUnpacked(result, input);
            bytes += length;
            plain += unbounded.instructions;
            bounded += result.instructions;
            call.entry = algorithm;
            call.capacity = ((length + 3) & ~3u) + margin(algorithm, length);
            call.inPlace = true;
            expectUnpacked(machine("thumb").call(call), input);
        }
        const double plainPerByte = static_cast<double>(plain) / static_cast<double>(bytes);
        const double boundedPerByte = static_cast<double>(bounded) / static_cast<double>(bytes);
        std::printf("FXE%d: unpress %.3f, unpress_bounded %.3f instructions per byte (%+.2f %%)\n", algorithm,
                    plainPerByte, boundedPerByte, 100 * (boundedPerByte / plainPerByte - 1));
        EXPECT_LE(boundedPerByte, 1.10 * plainPerByte) << "FXE" << algorithm;
    }
}

// The stream of newlib-libm-arm-gap.gxb cut short at byte 20000, and at 40
// points spread over it and a few at its edges: refused without a read
// behind the cut (unpress reads far past it, hundreds of kilobytes for
// FXE0); a header cut short too.
TEST(DeviceBounded, RefusesStreamsCutShort) {
    for (int algorithm : {0, 2}) {
        const Bytes& crunched = crunchedSample("newlib-libm-arm-gap.gxb", algorithm);
        std::vector<size_t> cuts{20000, 10, 9, crunched.size() - 4};
        for (size_t k = 1; k < 40; ++k) cuts.push_back(crunched.size() * k / 40 + k);
        for (size_t cut : cuts) {
            SCOPED_TRACE("FXE" + std::to_string(algorithm) + " cut at " + std::to_string(cut));
            for (int entry : {1, algorithm}) {
                DeviceCall call;
                call.entry = entry;
                call.bounded = true;
                call.crunched.assign(crunched.begin(), crunched.begin() + static_cast<std::ptrdiff_t>(cut));
                call.capacity = static_cast<uint32_t>(dataFile("newlib-libm-arm-gap.gxb").size());
                call.workBytes = workBytes(algorithm);
                const DeviceResult result = machine("arm").call(call);
                ASSERT_EQ(result.failure, "");
                EXPECT_EQ(result.returned, errorMalformed);
                EXPECT_TRUE(result.registersKept);
            }
        }
    }
    for (size_t size : {0, 3, 4, 7}) {
        DeviceCall call;
        call.bounded = true;
        call.crunched = crunchedSample("device/shutter-11025.s8", 2);
        call.crunched.resize(size);
        call.capacity = 9616;
        call.workBytes = workBytes(2);
        const DeviceResult result = machine("arm").call(call);
        ASSERT_EQ(result.failure, "") << size << " bytes";
        EXPECT_EQ(result.returned, errorMalformed) << size << " bytes";
    }
}

// What unpress_bounded does not unpack: another format of ours, data that
// is not crunched.
TEST(DeviceBounded, NamesDataItCannotUnpack) {
    Bytes program = dataFile("newlib-libm-arm-gap.gxb");
    program.resize(64);
    const struct {
        Bytes crunched;
        int entry;
        int32_t expected;
    } cases[] = {
        {crunchedSample("device/shutter-11025.s8", 2), 0, errorFormat},
        {crunchedSample("device/shutter-11025.s8", 0), 2, errorFormat},
        {{'F', 'X', 'P', '1', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}, 1, errorFormat},
        {program, 1, errorNotCrunched},
    };
    for (const auto& c : cases) {
        DeviceCall call;
        call.entry = c.entry;
        call.bounded = true;
        call.crunched = c.crunched;
        call.capacity = 16384;
        call.workBytes = workBytes(3);
        const DeviceResult result = machine("arm").call(call);
        ASSERT_EQ(result.failure, "");
        EXPECT_EQ(result.returned, c.expected);
        EXPECT_EQ(result.after, result.before);
    }
}

// FXE3 block transforms forced to each code: the smooth tables with every
// code in some block, in a separate buffer and in place; and a smooth
// block before three blocks of random bytes in place at the margin, where
// the crunched data starts so low that the program is unpacked over the
// table before the transforms read it (the library reads its copy).
TEST(DeviceFxe3Transforms, UndoEveryCodeApartAndInPlace) {
    const Bytes tables = smoothTables();
    Bytes overwritten(tables.begin(), tables.begin() + 65536);
    const Bytes noise = randomBytes(3 * 65536, 77);
    overwritten.insert(overwritten.end(), noise.begin(), noise.end());
    const struct {
        const char* name;
        const Bytes& input;
        fxe3::Settings settings;
        std::vector<uint8_t> table;
        bool tableOverwritten;
        uint32_t blockBits = 16;
    } cases[] = {
        {"deltas", tables, {1, 0, 2, 2}, {1, 2, 3, 0, 1}, false},
        {"8 KB blocks", tables, {0, 1, 1, 1}, everyCode(tables.size(), 13), false, 13},
        {"8 KB blocks overwritten", overwritten, {0, 0, 0, 0}, Bytes(8, 1), true, 13},
        {"word orders", tables, {1, 0, 2, 2}, {4, 5, 1, 4, 4}, false},
        {"pictures", tables, {0, 1, 1, 1}, {3, 6, 4, 7, 6}, false},
        {"table overwritten", overwritten, {0, 0, 0, 0}, {1, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.input.size());
        DeviceCall call;
        call.entry = 3;
        call.crunched = crunchFxe3(c.input, c.settings, c.table, c.blockBits);
        call.workBytes = workBytes(3);
        call.capacity = length;
        expectUnpacked(machine("arm").call(call), c.input);
        call.capacity = ((length + 3) & ~3u) + margin(3, length);
        call.inPlace = true;
        expectUnpacked(machine("thumb").call(call), c.input);
        // The table, 10 bytes into the crunched data, lies below the
        // program's end in the buffer.
        const size_t tableEnd = call.capacity - ((call.crunched.size() + 3) & ~size_t{3}) + 10 +
                                (c.blockBits != 16 ? 1 : 0) + fxe3::transformBlocks(length, c.blockBits);
        if (c.tableOverwritten) {
            EXPECT_LT(tableEnd, length);
        }
    }
}

// FXE3 stream header fields out of range, each refused by the library as
// by the host decoder, before any write: the base has the second model's
// flag and both transform flags, a table
// of 5 codes (bytes 10 to 14) and the row width 320 (bytes 15 and 16).
TEST(DeviceDamage, Fxe3HeaderFieldsOutOfRange) {
    const Bytes tables = smoothTables();
    const Bytes base = crunchFxe3(tables, {0, 1, 1, 1}, {1, 6, 7, 3, 6});
    ASSERT_EQ(base[8], 0xB0);
    ASSERT_EQ(base[15] | base[16] << 8, 320);
    const struct {
        const char* name;
        std::vector<std::pair<size_t, uint8_t>> changes;
    } cases[] = {
        {"filter 3", {{8, 0xB3}}},
        {"flag bit 6", {{8, 0xF0}}},
        {"the first model (of pressling 0.6.0)", {{8, 0x30}}},
        {"code 8", {{12, 8}}},
        {"a picture block in the first row", {{10, 6}}},
        {"code 255", {{10, 255}}},
        {"code 6 without the row width", {{8, 0x90}}},
        {"row width without code 6 or 7", {{11, 1}, {12, 1}, {14, 1}}},
        {"row width 0", {{15, 0}, {16, 0}}},
        {"row width 32768", {{15, 0}, {16, 0x80}}},
        {"table of zeros", {{8, 0x90}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = base;
        for (const auto& [at, value] : c.changes) damaged[at] = value;
        EXPECT_ANY_THROW(decodeFxe3(damaged));
        DeviceCall call;
        call.entry = 3;
        call.crunched = damaged;
        call.capacity = static_cast<uint32_t>(tables.size());
        call.workBytes = workBytes(3);
        const DeviceResult result = machine("arm").call(call);
        ASSERT_EQ(result.failure, "");
        EXPECT_EQ(result.returned, errorMalformed);
        EXPECT_EQ(result.after, result.before);
    }
    // The block size byte: 13 to 16 only, and only with a table; and the
    // first picture block (the third, at 16 KB) may not begin within the
    // first row (a width of 0x2040 pixels is 16512 bytes).
    const Bytes sized = crunchFxe3(tables, {0, 1, 1, 1}, everyCode(tables.size(), 13), 13);
    ASSERT_EQ(sized[8], 0xF0);
    ASSERT_EQ(sized[10], 13);
    ASSERT_EQ(sized[13], 7);
    const size_t width = 11 + fxe3::transformBlocks(static_cast<uint32_t>(tables.size()), 13);
    ASSERT_EQ(sized[width] | sized[width + 1] << 8, 320);
    for (const auto& [at, value] :
         std::vector<std::pair<size_t, uint8_t>>{{10, 12}, {10, 17}, {10, 0}, {8, 0xC0}, {width + 1, 0x20}}) {
        SCOPED_TRACE(std::to_string(at) + " " + std::to_string(value));
        DeviceCall call;
        call.entry = 3;
        call.crunched = sized;
        call.crunched[at] = value;
        call.capacity = static_cast<uint32_t>(tables.size());
        call.workBytes = workBytes(3);
        EXPECT_ANY_THROW(decodeFxe3(call.crunched));
        const DeviceResult result = machine("arm").call(call);
        ASSERT_EQ(result.failure, "");
        EXPECT_EQ(result.returned, errorMalformed);
        EXPECT_EQ(result.after, result.before);
    }
    // A table for an empty program.
    DeviceCall call;
    call.crunched = {'F', 'X', 'P', '3', 0, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    call.workBytes = workBytes(3);
    EXPECT_ANY_THROW(decodeFxe3(call.crunched));
    EXPECT_EQ(machine("arm").call(call).returned, errorMalformed);
}

class DeviceEdges : public testing::TestWithParam<int> {};

// One byte too small: refused before anything is written.
TEST_P(DeviceEdges, RefusesATooSmallBufferWithoutWriting) {
    const int algorithm = GetParam();
    const std::string name = "device/shutter-11025.s8";
    DeviceCall call;
    call.crunched = crunchedSample(name, algorithm);
    call.capacity = static_cast<uint32_t>(dataFile(name).size()) - 1;
    call.workBytes = workBytes(algorithm);
    for (int entry : {1, algorithm}) {
        call.entry = entry;
        const DeviceResult result = machine("arm").call(call);
        ASSERT_EQ(result.failure, "");
        EXPECT_EQ(result.returned, errorTooSmall);
        EXPECT_EQ(result.after, result.before);
        EXPECT_TRUE(result.registersKept);
    }
}

// An empty input unpacks to nothing; a zero-capacity buffer is enough.
TEST_P(DeviceEdges, UnpacksAnEmptyInput) {
    const int algorithm = GetParam();
    DeviceCall call;
    call.crunched = crunch({}, algorithm);
    call.workBytes = workBytes(algorithm);
    const DeviceResult result = machine("thumb").call(call);
    ASSERT_EQ(result.failure, "");
    EXPECT_EQ(result.returned, 0);
}

// The wrong format's entry, and data that is not crunched data at all.
TEST_P(DeviceEdges, NamesDataItCannotUnpack) {
    const int algorithm = GetParam();
    DeviceCall call;
    call.capacity = 4096;
    call.workBytes = workBytes(3);
    call.entry = algorithm;
    call.crunched = crunchedSample("device/shutter-11025.s8", algorithm == 0 ? 2 : 0);
    EXPECT_EQ(machine("arm").call(call).returned, errorFormat);
    call.crunched = {'F', 'X', 'P', '1', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(machine("arm").call(call).returned, errorFormat);
    call.entry = 1;
    EXPECT_EQ(machine("arm").call(call).returned, errorFormat);
    for (int entry : {1, algorithm}) {
        call.entry = entry;
        call.crunched = dataFile("newlib-libm-arm-gap.gxb");
        call.crunched.resize(64);
        const DeviceResult result = machine("arm").call(call);
        EXPECT_EQ(result.returned, errorNotCrunched);
        EXPECT_EQ(result.after, result.before);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DeviceEdges, testing::Values(0, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "FXE" + std::to_string(info.param); });

// FXE2 and FXE3 keep words in their working memory, and FXE2 reads its
// stream as halfwords: the working memory at every misalignment, and FXE2
// data at an odd address, are refused through every entry before any
// write; FXE2 data at 4n + 2 unpacks. FXE0 uses no working memory.
TEST(DeviceAlignment, RefusesMisalignedWorkAndFxe2Data) {
    const Bytes input = dataFile("device/shutter-11025.s8");
    const struct {
        int algorithm;
        uint32_t workShift;
        uint32_t crunchedShift;
        bool refused;
    } cases[] = {
        {0, 1, 0, false}, {0, 2, 0, false}, {0, 3, 0, false}, {2, 1, 0, true}, {2, 2, 0, true}, {2, 3, 0, true},
        {2, 0, 1, true},  {2, 0, 3, true},  {2, 0, 2, false}, {3, 1, 0, true}, {3, 2, 0, true}, {3, 3, 0, true},
    };
    for (const auto& c : cases) {
        for (const auto& [entry, bounded] :
             std::vector<std::pair<int, bool>>{{1, false}, {c.algorithm, false}, {1, true}, {c.algorithm, true}}) {
            SCOPED_TRACE("FXE" + std::to_string(c.algorithm) + ", work + " + std::to_string(c.workShift) + ", data + " +
                         std::to_string(c.crunchedShift) + ", entry " + std::to_string(entry) +
                         (bounded ? " bounded" : ""));
            DeviceCall call;
            call.entry = entry;
            call.bounded = bounded;
            call.crunched = crunchedSample("device/shutter-11025.s8", c.algorithm);
            call.capacity = static_cast<uint32_t>(input.size());
            call.workBytes = workBytes(c.algorithm);
            call.workShift = c.workShift;
            call.crunchedShift = c.crunchedShift;
            const DeviceResult result = machine("arm").call(call);
            if (c.refused) {
                ASSERT_EQ(result.failure, "");
                EXPECT_EQ(result.returned, errorAlignment);
                EXPECT_EQ(result.after, result.before);
                EXPECT_TRUE(result.registersKept);
            } else {
                expectUnpacked(result, input);
            }
        }
    }
}

// FXE0 and FXE3 take crunched data at any address.
TEST(DeviceAlignment, Fxe0AndFxe3TakeAnyAddress) {
    const Bytes input = dataFile("device/shutter-11025.s8");
    for (int algorithm : {0, 3}) {
        for (uint32_t shift : {1u, 2u, 3u}) {
            DeviceCall call;
            call.crunched = crunchedSample("device/shutter-11025.s8", algorithm);
            call.capacity = static_cast<uint32_t>(input.size());
            call.workBytes = workBytes(algorithm);
            call.crunchedShift = shift;
            expectUnpacked(machine("arm").call(call), input);
        }
    }
}

// FXE0 and FXE2 end with a marker: a length word one off either way is
// seen, and so is an odd FXE2 chunk length (its next chunk word would not
// be a halfword).
TEST(DeviceDamage, SeenByTheChunkedFormats) {
    const Bytes input = dataFile("device/shutter-11025.s8");
    for (int algorithm : {0, 2}) {
        const Bytes crunched = crunchedSample("device/shutter-11025.s8", algorithm);
        std::vector<std::pair<std::string, Bytes>> damaged;
        for (int change : {-1, 1}) {
            Bytes bytes = crunched;
            bytes[4] = static_cast<uint8_t>(bytes[4] + change);  // 9616 = 0x2590: no carry
            damaged.emplace_back("length " + std::to_string(change), bytes);
        }
        if (algorithm == 2) {
            Bytes bytes = crunched;
            bytes[8] ^= 1;
            damaged.emplace_back("odd chunk length", bytes);
        }
        for (const auto& [what, bytes] : damaged) {
            DeviceCall call;
            call.crunched = bytes;
            call.capacity = static_cast<uint32_t>(input.size()) + 1;
            call.workBytes = workBytes(algorithm);
            const DeviceResult result = machine("arm").call(call);
            EXPECT_EQ(result.failure, "") << "FXE" << algorithm << ", " << what;
            EXPECT_EQ(result.returned, errorMalformed) << "FXE" << algorithm << ", " << what;
        }
    }
}

// A small input of text and picture bytes, crunched, then damaged in many
// ways: a few bytes changed, a tail cut off and filled with junk, the
// length word changed. Each damaged stream runs through the library with
// an output buffer of exactly the stated length: it must return (no write
// outside the buffers, no fault, no run away) with the length or an error.
class DeviceDamagedStreams : public testing::TestWithParam<int> {};

TEST_P(DeviceDamagedStreams, NeverWriteOutsideTheBuffers) {
    const int algorithm = GetParam();
    Bytes input = dataFile("licenses.txt");
    input.resize(900);
    const Bytes picture = dataFile("device/present-sprites.rgb555");
    input.insert(input.end(), picture.begin() + 4096, picture.begin() + 4096 + 700);
    const Bytes crunched = crunch(input, algorithm);
    uint32_t state = 0x12345678u + static_cast<uint32_t>(algorithm);
    auto next = [&state](uint32_t bound) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % bound;
    };
    const int cases = 2000;
    int unpacked = 0;
    int refused = 0;
    for (int i = 0; i < cases; ++i) {
        Bytes damaged = crunched;
        const uint32_t payload = static_cast<uint32_t>(damaged.size()) - 8;
        switch (i % 4) {
            case 0:  // one byte changed
                damaged[8 + next(payload)] ^= static_cast<uint8_t>(1 + next(255));
                break;
            case 1:  // a few bytes set to random values
                for (uint32_t k = 0, n = 2 + next(6); k < n; ++k) {
                    damaged[8 + next(payload)] = static_cast<uint8_t>(next(256));
                }
                break;
            case 2:  // the tail replaced by junk
                for (uint32_t k = 8 + next(payload); k < damaged.size(); ++k) {
                    damaged[k] = static_cast<uint8_t>(next(256));
                }
                break;
            default:  // a byte changed and the length word changed
                damaged[8 + next(payload)] ^= static_cast<uint8_t>(1 + next(255));
                damaged[4] = static_cast<uint8_t>(next(256));
                damaged[5] = static_cast<uint8_t>(next(16));
                break;
        }
        const uint32_t length = damaged[4] | damaged[5] << 8 | damaged[6] << 16 | damaged[7] << 24;
        DeviceCall call;
        call.entry = i % 2 == 0 ? 1 : algorithm;
        call.crunched = damaged;
        call.capacity = length;
        call.workBytes = workBytes(algorithm);
        call.checkReads = false;
        const DeviceResult result = machine("arm").call(call, 20000000);
        ASSERT_EQ(result.failure, "") << "case " << i;
        ASSERT_TRUE(result.returned == static_cast<int32_t>(length) || result.returned == errorMalformed)
            << "case " << i << " returned " << result.returned;
        ASSERT_TRUE(result.registersKept) << "case " << i;
        (result.returned >= 0 ? unpacked : refused) += 1;
        // The same stream through the bounded entry, every read checked, and
        // then cut short at a random length.
        call.bounded = true;
        call.checkReads = true;
        for (int cut = 0; cut < 2; ++cut) {
            if (cut == 1) call.crunched.resize(8 + next(static_cast<uint32_t>(call.crunched.size()) - 8));
            const DeviceResult checked = machine("arm").call(call, 20000000);
            ASSERT_EQ(checked.failure, "") << "case " << i << (cut ? " cut short" : "");
            ASSERT_TRUE(checked.returned == static_cast<int32_t>(length) || checked.returned == errorMalformed)
                << "case " << i << " returned " << checked.returned << (cut ? " cut short" : "");
            ASSERT_TRUE(checked.registersKept) << "case " << i;
            if (cut == 0 && checked.returned >= 0) {
                ASSERT_EQ(result.returned, checked.returned) << "case " << i;
                ASSERT_EQ(result.after, checked.after) << "case " << i;
            }
        }
    }
    // Most damage is seen; FXE3 has no check but its bounds.
    RecordProperty("unpacked", unpacked);
    RecordProperty("refused", refused);
    EXPECT_GT(refused, algorithm == 3 ? 0 : cases / 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, DeviceDamagedStreams, testing::Values(0, 2, 3),
                         [](const testing::TestParamInfo<int>& info) { return "FXE" + std::to_string(info.param); });

}  // namespace
