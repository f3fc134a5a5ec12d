// The FXE3 decoder of the device library on crafted streams: items at the
// edges that the library checks where they arise. The first item is
// decoded apart (its byte before and match byte are 0 without a look in
// front of the output), a new distance is checked where it is decoded (a
// repeated one was checked so before, or is the first distance, 1), and a
// match's length against the end. Valid streams come back byte for byte as
// the host decoder gives them; each fault is refused as malformed without a
// read or write outside the crunched data, the output and the working
// memory (the emulator checks every access).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "engines/fxe3/fxe3_model.h"
#include "support/emulator/device_call.h"
#include "support/fxe3_stream.h"
#include "support/test_files.h"

using fxe3::ItemCoder;
using fxe3::Settings;

namespace {

constexpr int32_t errorMalformed = -4;  // UNPRESS_ERROR_MALFORMED

// Crunched data of hand-picked items that code `text`.
Bytes craft(const std::string& text, const std::function<void(ItemCoder&)>& items) {
    const Settings s{0, 1, 1, 1};
    const Bytes data(text.begin(), text.end());
    Bytes stream = {s.firstByte(), s.headerByte()};
    ItemCoder coder(s, data.data(), stream);
    items(coder);
    coder.finish();
    appendChecksum(stream, data.data(), static_cast<uint32_t>(data.size()));
    return frameFxe3(stream, static_cast<uint32_t>(data.size()));
}

DeviceResult unpressFxe3(const Bytes& crunched, uint32_t capacity) {
    static DeviceMachine machine(deviceCaller("arm"));
    DeviceCall call;
    call.entry = 3;
    call.crunched = crunched;
    call.capacity = capacity;
    call.workBytes = 46144;
    return machine.call(call);
}

struct Crafted {
    const char* name;
    std::string text;
    std::function<void(ItemCoder&)> items;
};

TEST(DeviceFxe3Items, EdgesThatHoldUnpackAsTheHostDecodes) {
    const Crafted cases[] = {
        {"the first distance at pos 1, from rep1", "aaaa",
         [](ItemCoder& c) {
             c.literal(0);
             c.rep(1, 1, 3);
         }},
        {"matches of odd and even lengths, the last up to the very end", "ababaxxxxxxyyyyy",
         [](ItemCoder& c) {
             c.literal(0);
             c.literal(1);
             c.match(2, 1, 3);
             c.literal(5);
             c.rep(6, 1, 5);
             c.literal(11);
             c.shortRep(12);
             c.rep(13, 0, 3);
         }},
        {"a distance reaching the start exactly", "abcdab",
         [](ItemCoder& c) {
             for (uint32_t pos = 0; pos < 4; ++pos) c.literal(pos);
             c.match(4, 3, 2);
         }},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes crunched = craft(c.text, c.items);
        const Bytes expected(c.text.begin(), c.text.end());
        ASSERT_EQ(decodeFxe3(crunched), expected);
        const DeviceResult result = unpressFxe3(crunched, static_cast<uint32_t>(expected.size()));
        ASSERT_EQ(result.failure, "");
        ASSERT_EQ(result.returned, static_cast<int32_t>(expected.size()));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), result.after.begin()));
    }
}

TEST(DeviceFxe3Items, FaultsAreRefusedWithoutAnAccessOutside) {
    const Crafted cases[] = {
        {"a match at pos 0", "aaaaaa", [](ItemCoder& c) { c.match(0, 0, 2); }},
        {"a short rep at pos 0", "aaaaaa", [](ItemCoder& c) { c.shortRep(0); }},
        {"a rep match at pos 0", "aaaaaa", [](ItemCoder& c) { c.rep(0, 0, 2); }},
        {"a distance one byte before the start", "ababab",
         [](ItemCoder& c) {
             c.literal(0);
             c.literal(1);
             c.match(2, 2, 2);
         }},
        {"a far distance, refused before it is used", "aaaaaa",
         [](ItemCoder& c) {
             c.literal(0);
             c.match(1, 0, 2);
             c.match(3, 1000, 2);
         }},
        {"a match one byte past the end", "ababab",
         [](ItemCoder& c) {
             c.literal(0);
             c.literal(1);
             c.match(2, 1, 5);
         }},
        {"a rep match one byte past the end", "abababab",
         [](ItemCoder& c) {
             c.literal(0);
             c.literal(1);
             c.match(2, 1, 2);
             c.rep(4, 0, 5);
         }},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes crunched = craft(c.text, c.items);
        EXPECT_ANY_THROW(decodeFxe3(crunched));
        const DeviceResult result = unpressFxe3(crunched, static_cast<uint32_t>(c.text.size()));
        EXPECT_EQ(result.failure, "");
        EXPECT_EQ(result.returned, errorMalformed);
    }
}

}  // namespace
