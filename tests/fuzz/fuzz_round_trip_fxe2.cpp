// Fuzz target: FXE2 round trip. The engine crunches the fuzzer's bytes
// through the test harness (the driver's framing included), and the strict
// host-side decoder must give them back.
#include "decoders/fxe2_decoder.h"
#include "fuzz_round_trip.h"
#include "support/engine_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> input(data, data + size);
    requireSame(decodeFxe2(crunchInMemory(2, input)), data, size);
    return 0;
}
