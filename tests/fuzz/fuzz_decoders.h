// What the decoder fuzz targets share: a decoder of crunched data either
// returns the unpacked bytes or throws std::runtime_error; anything else (a
// sanitizer's report, another exception, a hang) is a finding.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

template <typename Decoder>
void decodeOrRefuse(Decoder decode, const uint8_t* data, size_t size) {
    const std::vector<uint8_t> crunched(data, data + size);
    try {
        const std::vector<uint8_t> unpacked = decode(crunched);
        // The length word says how many bytes come out.
        if (crunched.size() < 8) std::abort();
        const uint32_t length = uint32_t{crunched[4]} | uint32_t{crunched[5]} << 8 | uint32_t{crunched[6]} << 16 |
                                uint32_t{crunched[7]} << 24;
        if (unpacked.size() != length) std::abort();
    } catch (const std::runtime_error&) {
        // refused: fine
    }
}
