// The checksum that identifies firmware parts: CRC-32 over the reflected
// polynomial 0xEDB88320, register preset to 0xFFFFFFFF and no final
// inversion (the catalogued CRC-32/JAMCRC).
#pragma once

#include <array>
#include <cstdint>

namespace romsplice {

constexpr uint32_t crcPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> buildCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int step = 0; step < 8; ++step) value = (value & 1u) ? (value >> 1) ^ crcPolynomial : value >> 1;
        table[n] = value;
    }
    return table;
}

// Entry n: the register after eight reflected shift steps of n.
inline constexpr std::array<uint32_t, 256> crc_32_tab = buildCrcTable();

// One byte into the register; returns the new register.
uint32_t CRC32update(uint8_t byte, uint32_t crc);

// Checksum of `count` bytes at `data`; 0xFFFFFFFF for no bytes.
uint32_t CRC32(const uint8_t* data, int32_t count);

}  // namespace romsplice
