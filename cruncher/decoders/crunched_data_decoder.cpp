#include "decoders/crunched_data_decoder.h"

#include <stdexcept>

#include "decoders/fxe0_decoder.h"
#include "decoders/fxe2_decoder.h"
#include "decoders/fxe3_decoder.h"

std::vector<uint8_t> decodeCrunchedData(const std::vector<uint8_t>& crunched) {
    if (crunched.size() < 4 || crunched[0] != 'F' || crunched[1] != 'X' || crunched[2] != 'P') {
        throw std::runtime_error("no crunched-data magic");
    }
    switch (crunched[3]) {
        case '0': return decodeFxe0(crunched);
        case '2': return decodeFxe2(crunched);
        case '3': return decodeFxe3(crunched);
        default: throw std::runtime_error("unknown crunched-data magic");
    }
}
