// The checksum that identifies firmware parts: CRC-32 over the reflected
// polynomial 0xEDB88320, register preset to 0xFFFFFFFF and no final
// inversion (the catalogued CRC-32/JAMCRC). The register itself is shared
// with the cruncher (common/crc32_table.h).
#pragma once

#include <array>
#include <cstdint>

#include "common/crc32_table.h"

namespace romsplice {

constexpr uint32_t crcPolynomial = common::crc32Polynomial;

// Entry n: the register after eight reflected shift steps of n.
inline constexpr const std::array<uint32_t, 256>& crc_32_tab = common::crc32Table;

// One byte into the register; returns the new register.
uint32_t CRC32update(uint8_t byte, uint32_t crc);

// Checksum of `count` bytes at `data`; 0xFFFFFFFF for no bytes.
uint32_t CRC32(const uint8_t* data, int32_t count);

}  // namespace romsplice
