// The firmware checksum: its table, its check values and its byte step.
#include <gtest/gtest.h>

#include <string>

#include "crc32.h"
#include "support/fwtool/checksum_forging.h"
#include "support/test_files.h"

using namespace romsplice;

namespace {

uint32_t checksumOf(const std::string& text) {
    return CRC32(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

}  // namespace

TEST(Crc32Table, EveryEntryIsEightReflectedStepsOfItsIndex) {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int step = 0; step < 8; ++step) value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        EXPECT_EQ(crc_32_tab[n], value) << "entry " << n;
    }
    // Two well-known entries of the standard table.
    EXPECT_EQ(crc_32_tab[1], 0x77073096u);
    EXPECT_EQ(crc_32_tab[255], 0x2D02EF8Du);
}

TEST(Crc32, CatalogueCheckValues) {
    EXPECT_EQ(checksumOf("123456789"), 0x340BC6D9u);
    EXPECT_EQ(checksumOf(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32(nullptr, 0), 0xFFFFFFFFu);
    // No final inversion: the complement of the common CRC-32 of "a".
    EXPECT_EQ(checksumOf("a"), ~0xE8B7BE43u);
}

TEST(Crc32, AllZeroImageRanges) {
    const Bytes zeros(524288, 0);
    EXPECT_EQ(CRC32(zeros.data(), 524288), 0x8a99f553u);
    EXPECT_EQ(CRC32(zeros.data(), 32768), 0xfee00359u);
    EXPECT_EQ(CRC32(zeros.data(), 491520), 0x24200be5u);
}

TEST(Crc32, MatchesBitwiseReferenceOnRandomData) {
    for (size_t length : {size_t{1}, size_t{7}, size_t{256}, size_t{4099}}) {
        const Bytes data = randomBytes(length, static_cast<uint32_t>(length));
        EXPECT_EQ(CRC32(data.data(), static_cast<int32_t>(length)), referenceChecksum(data, 0, length))
            << length << " bytes";
    }
}

TEST(Crc32Update, FoldingTheStepGivesTheChecksum) {
    const Bytes data = randomBytes(1000, 5);
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < data.size(); ++i) {
        reg = CRC32update(data[i], reg);
        // The step continues from any register: a prefix checksum carries on.
        ASSERT_EQ(reg, CRC32(data.data(), static_cast<int32_t>(i + 1))) << "after " << i + 1 << " bytes";
    }
    // The byte enters at the low end of the register.
    EXPECT_EQ(CRC32update(0x00, 0x00000000u), 0u);
    EXPECT_EQ(CRC32update(0x01, 0x00000000u), crc_32_tab[1]);
    EXPECT_EQ(CRC32update(0x00, 0x12345601u), 0x00123456u ^ crc_32_tab[1]);
}
