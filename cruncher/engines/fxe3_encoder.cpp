#include "engines/fxe3_encoder.h"

#include <stdexcept>

#include "engines/branch_filters.h"
#include "engines/fxe3_fast_parser.h"
#include "engines/fxe3_internal.h"
#include "engines/fxe3_items.h"
#include "engines/fxe3_parser.h"

namespace fxe3 {

namespace {

void checkSettings(const Settings& s) {
    if (s.filter > 2 || s.lc > 4 || s.lp > 2 || s.pb > 2 || s.lc + s.lp > 4)
        throw std::invalid_argument("FXE3: bad filter or settings");
}

std::vector<uint8_t> header(const Settings& s) { return {s.filter, s.headerByte()}; }

}  // namespace

std::vector<uint8_t> filteredCopy(const uint8_t* input, uint32_t length, uint8_t filter) {
    std::vector<uint8_t> copy(input, input + length);
    if (filter == 1) applyArmFilter(copy.data(), length);
    if (filter == 2) applyThumbFilter(copy.data(), length);
    return copy;
}

std::vector<uint8_t> encodeWithSettings(const uint8_t* input, uint32_t length, const Settings& settings,
                                        const Fxe3Progress& progress) {
    checkSettings(settings);
    std::vector<uint8_t> out = header(settings);
    if (length == 0) return out;
    const std::vector<uint8_t> data = filteredCopy(input, length, settings.filter);
    optimalEncode(data.data(), length, settings, ParseOptions{}, out, progress);
    return out;
}

Settings chooseSettings(const uint8_t* input, uint32_t length) {
    Settings best;
    if (length == 0) return best;
    uint64_t bestSize = UINT64_MAX;
    for (uint8_t filter = 0; filter <= 2; ++filter) {
        const std::vector<uint8_t> data = filteredCopy(input, length, filter);
        const std::vector<Item> items = fastParse(data.data(), length, 16);
        const Settings tries[] = {{filter, 0, 2, 2}, {filter, 1, 2, 2}, {filter, 2, 2, 2}, {filter, 3, 0, 0},
                                  {filter, 0, 0, 0}, {filter, 3, 1, 2}};
        for (const Settings& s : tries) {
            const uint64_t size = codedSize(data.data(), items, s);
            if (size < bestSize) {
                bestSize = size;
                best = s;
            }
        }
    }
    return best;
}

}  // namespace fxe3

std::vector<uint8_t> encodeFxe3(const uint8_t* input, uint32_t length, const Fxe3Progress& progress) {
    const fxe3::Settings settings = fxe3::chooseSettings(input, length);
    return fxe3::encodeWithSettings(input, length, settings, progress);
}
