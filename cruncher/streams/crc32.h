// The CRC-32 of the IEEE 802.3 / zip family (reflected polynomial
// 0xEDB88320, start and final value 0xFFFFFFFF). FXE3 streams end with the
// CRC-32 of the unpacked program, so that the host-side check notices any
// change to the data, which a range-coded stream alone may decode without
// complaint.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32Of(const uint8_t* bytes, size_t count);
