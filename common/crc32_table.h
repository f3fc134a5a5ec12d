// The CRC-32 register of the IEEE 802.3 / zip family: reflected polynomial
// 0xEDB88320, one table entry per byte value. Both programs use it, with
// different conventions around it: pressling's FXE3 streams end with the
// zip CRC-32 (register preset to 0xFFFFFFFF, final inversion), romsplice
// identifies firmware parts by the same register without the final
// inversion. So this module holds only the table and the register's steps;
// each program states its own convention where it uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace common {

inline constexpr uint32_t crc32Polynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> buildCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int step = 0; step < 8; ++step) value = (value & 1u) ? (value >> 1) ^ crc32Polynomial : value >> 1;
        table[n] = value;
    }
    return table;
}

// Entry n: the register after eight reflected shift steps of n.
inline constexpr std::array<uint32_t, 256> crc32Table = buildCrc32Table();

// One byte into the register; returns the new register.
constexpr uint32_t crc32Step(uint32_t reg, uint8_t byte) { return (reg >> 8) ^ crc32Table[(reg ^ byte) & 0xFFu]; }

// `count` bytes into the register; returns the new register.
uint32_t crc32Advance(uint32_t reg, const uint8_t* bytes, size_t count);

}  // namespace common
