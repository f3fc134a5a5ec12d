/*
 * Inverts the register before and after the table-driven advance, as zip-style CRC-32 does.
 */
#include "streams/crc32.h"

#include "common/crc32_table.h"

uint32_t crc32Of(const uint8_t* bytes, size_t count) {
    return common::crc32Advance(0xFFFFFFFFu, bytes, count) ^ 0xFFFFFFFFu;
}
