// Fuzz target: FXE3 round trip on small inputs. encodeFxe3 codes the
// fuzzer's bytes (trying its filters, context settings and block
// transforms), and so does the encoder with a filter, a block transform and
// a block size (8 to 64 KB) forced by the input's length and first byte; the target adds the framing
// ("FXP3", the length word, zero padding to a multiple of 4) and the strict
// host-side decoder must give the bytes back.
#include <cstdint>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "engines/fxe3/fxe3_internal.h"
#include "fuzz_round_trip.h"

namespace {

constexpr size_t largestInput = 4096;  // the encoder tries several settings: keep each run short

void requireRoundTrip(const std::vector<uint8_t>& stream, const uint8_t* data, size_t size) {
    std::vector<uint8_t> crunched = {0x46, 0x58, 0x50, 0x33};
    for (int i = 0; i < 4; ++i) crunched.push_back(static_cast<uint8_t>(size >> (8 * i)));
    crunched.insert(crunched.end(), stream.begin(), stream.end());
    while (crunched.size() % 4 != 0) crunched.push_back(0);
    requireSame(decodeFxe3(crunched), data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > largestInput) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    requireRoundTrip(encodeFxe3(data, length), data, size);
    if (size > 0) {
        const fxe3::Settings settings{static_cast<uint8_t>(size % 3), 0, 0, 0};
        // Codes 1 to 5: a picture block (6, 7) begins a row behind the start.
        const std::vector<uint8_t> table = {static_cast<uint8_t>(1 + data[0] % 5)};
        const uint32_t blockBits = fxe3::minBlockBits + static_cast<uint32_t>(size % 4);
        requireRoundTrip(
            fxe3::encodeWithTransforms(data, length, settings, table, fxe3::defaultParseOptions(length), {}, blockBits),
            data, size);
    }
    return 0;
}
