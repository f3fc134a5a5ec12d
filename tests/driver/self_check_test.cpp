// The check before every commit: crunched data must unpack to exactly the
// bytes that were crunched; any other outcome is named.
#include "driver/self_check.h"

#include <gtest/gtest.h>

#include "driver/whole_input_writer.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "support/test_files.h"

namespace {

TEST(SelfCheck, OnlyTheExactInputPasses) {
    const Bytes input = randomBytes(3000, 21);
    const Bytes data = frameFxe3(encodeFxe3(input.data(), static_cast<uint32_t>(input.size()), nullptr),
                                 static_cast<uint32_t>(input.size()));
    EXPECT_EQ(unpacksTo(data.data(), data.size(), input.data(), input.size()), "");

    Bytes other = input;
    other[1234] ^= 1;
    EXPECT_EQ(unpacksTo(data.data(), data.size(), other.data(), other.size()),
              "it unpacks to other bytes (the first difference at offset 1234)");
    EXPECT_EQ(unpacksTo(data.data(), data.size(), input.data(), input.size() - 1),
              "it unpacks to 3000 bytes instead of 2999");

    Bytes damaged = data;
    damaged[damaged.size() / 2] ^= 0x40;
    const std::string fault = unpacksTo(damaged.data(), damaged.size(), input.data(), input.size());
    EXPECT_EQ(fault.rfind("it does not unpack: ", 0), 0u) << fault;
}

}  // namespace
