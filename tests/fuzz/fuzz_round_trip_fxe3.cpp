// Fuzz target: FXE3 round trip on small inputs. encodeFxe3 codes the
// fuzzer's bytes (trying its filters and context settings), the target adds
// the framing ("FXP3", the length word, zero padding to a multiple of 4) and
// the strict host-side decoder must give the bytes back.
#include <cstdint>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "engines/fxe3/fxe3_encoder.h"
#include "fuzz_round_trip.h"

namespace {

constexpr size_t largestInput = 4096;  // the encoder tries several settings: keep each run short

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > largestInput) return 0;
    const std::vector<uint8_t> stream = encodeFxe3(data, static_cast<uint32_t>(size));
    std::vector<uint8_t> crunched = {0x46, 0x58, 0x50, 0x33};
    for (int i = 0; i < 4; ++i) crunched.push_back(static_cast<uint8_t>(size >> (8 * i)));
    crunched.insert(crunched.end(), stream.begin(), stream.end());
    while (crunched.size() % 4 != 0) crunched.push_back(0);
    requireSame(decodeFxe3(crunched), data, size);
    return 0;
}
