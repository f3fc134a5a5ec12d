// unpress_fxe3_bounded on the emulated handheld: it reads no byte of the
// crunched data outside [crunched, crunched + crunchedSize) (the emulator
// allows reads of the crunched data only there), whatever the data and
// the size: undamaged streams give the same bytes and the same result as
// unpress_fxe3 with any size from the bytes the decoder reads on (the
// checksum and the padding are never read), and are malformed one byte
// short of them; truncated and damaged streams are refused or decoded
// without a read outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/emulator/device_call.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

namespace {

constexpr int32_t errorMalformed = -4;  // UNPRESS_ERROR_MALFORMED
constexpr int boundedEntry = -3;        // unpress_fxe3_bounded, for this file's calls

DeviceMachine& machine(const std::string& state = "arm") {
    static DeviceMachine arm(deviceCaller("arm"));
    static DeviceMachine thumb(deviceCaller("thumb"));
    return state == "thumb" ? thumb : arm;
}

DeviceResult unpress(const Bytes& crunched, uint32_t capacity, int entry, uint32_t crunchedSize = 0,
                     const std::string& state = "arm") {
    DeviceCall call;
    call.entry = entry == boundedEntry ? 3 : entry;
    call.bounded = entry == boundedEntry;
    call.crunched = crunched;
    call.capacity = capacity;
    call.workBytes = 46144;
    call.crunchedSize = crunchedSize;
    return machine(state).call(call);
}

// Inputs whose streams take every part of the stream header: none but the
// two bytes (empty, text), a table with deltas (the tables), pictures with
// the row width (the photograph), the Thumb filter; with their crunched
// data, made once for all tests.
struct Input {
    const char* name;
    Bytes bytes;
    Bytes crunched;
};

const std::vector<Input>& inputs() {
    static const std::vector<Input> made = [] {
        const Bytes thumb = dataFile("newlib-libc-thumb.gxb");
        const Bytes text = dataFile("licenses.txt");
        std::vector<Input> all{{"empty", {}, {}},
                               {"text", Bytes(text.begin(), text.begin() + 3000), {}},
                               {"tables", dataFile("tables-arm.gxb"), {}},
                               {"photograph", dataFile("device/photo-320x240.rgb555"), {}},
                               {"thumb", Bytes(thumb.begin(), thumb.begin() + 20000), {}}};
        for (Input& input : all) input.crunched = crunchFxe3(input.bytes);
        return all;
    }();
    return made;
}

TEST(DeviceFxe3Bounded, UndamagedStreamsUnpackAsUnpressFxe3FromTheBytesRead) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        const Bytes& crunched = input.crunched;
        const uint32_t capacity = static_cast<uint32_t>(input.bytes.size());
        const DeviceResult plain = unpress(crunched, capacity, 3);
        ASSERT_EQ(plain.failure, "");
        ASSERT_EQ(plain.returned, static_cast<int32_t>(capacity));
        // From Thumb code as from ARM code, also when the size is below
        // the magic, the length word and the stream header.
        const DeviceResult fromThumb =
            unpress(crunched, capacity, boundedEntry, static_cast<uint32_t>(crunched.size()), "thumb");
        EXPECT_EQ(fromThumb.failure, "");
        EXPECT_TRUE(fromThumb.registersKept);
        EXPECT_EQ(fromThumb.returned, static_cast<int32_t>(capacity));
        const DeviceResult tooShort = unpress(crunched, capacity, boundedEntry, 9, "thumb");
        EXPECT_EQ(tooShort.failure, "");
        EXPECT_TRUE(tooShort.registersKept);
        EXPECT_EQ(tooShort.returned, errorMalformed);
        // Down from the whole crunched data to the first size that is short.
        uint32_t size = static_cast<uint32_t>(crunched.size());
        DeviceResult bounded = unpress(crunched, capacity, boundedEntry, size);
        while (bounded.returned == static_cast<int32_t>(capacity)) {
            ASSERT_EQ(bounded.failure, "");
            EXPECT_TRUE(bounded.registersKept);
            EXPECT_TRUE(std::equal(input.bytes.begin(), input.bytes.end(), bounded.after.begin()));
            ASSERT_GT(size, 0u);
            bounded = unpress(crunched, capacity, boundedEntry, --size);
        }
        EXPECT_EQ(bounded.failure, "");
        EXPECT_EQ(bounded.returned, errorMalformed);
        // The size that was short is the last byte read: the checksum's 4
        // bytes and 0 to 3 of padding lie behind it, never read.
        EXPECT_GE(size + 1 + 4, crunched.size() - 3);
        EXPECT_LE(size + 1 + 4, crunched.size());
    }
}

TEST(DeviceFxe3Bounded, TruncatedStreamsAreMalformedWithoutAReadOutside) {
    for (const Input& input : inputs()) {
        SCOPED_TRACE(input.name);
        const Bytes& crunched = input.crunched;
        const uint32_t capacity = static_cast<uint32_t>(input.bytes.size());
        // Every size up to 64 (the magic, the length word, the stream
        // header with its table), then some 30 spread over the rest, all
        // short of the bytes read.
        const uint32_t step = std::max<uint32_t>(97, static_cast<uint32_t>(crunched.size() / 30));
        for (uint32_t size = 0; size + 7 < crunched.size(); size += size < 64 ? 1 : step) {
            SCOPED_TRACE(size);
            const DeviceResult result =
                unpress(Bytes(crunched.begin(), crunched.begin() + size), capacity, boundedEntry, size);
            ASSERT_EQ(result.failure, "");
            EXPECT_EQ(result.returned, errorMalformed);
        }
    }
}

TEST(DeviceFxe3Bounded, DamagedStreamsReadNothingOutside) {
    const Bytes tables = dataFile("tables-arm.gxb");
    const Bytes crunched = crunchFxe3(Bytes(tables.begin(), tables.begin() + 40000));
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        Bytes damaged = crunched;
        for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
            damaged[8 + next() % (damaged.size() - 8)] ^= static_cast<uint8_t>(1 + next() % 255);
        const uint32_t size = round % 2 == 0 ? static_cast<uint32_t>(damaged.size())
                                             : 10 + static_cast<uint32_t>(next() % (damaged.size() - 10));
        SCOPED_TRACE(std::to_string(round) + ", size " + std::to_string(size));
        const DeviceResult result = unpress(damaged, 40000, boundedEntry, size);
        EXPECT_EQ(result.failure, "");
        EXPECT_TRUE(result.returned == 40000 || result.returned == errorMalformed) << result.returned;
    }
}

}  // namespace
