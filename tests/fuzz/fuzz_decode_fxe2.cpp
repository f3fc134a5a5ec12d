// Fuzz target: the host-side FXE2 decoder on any crunched data.
#include "decoders/fxe2_decoder.h"
#include "fuzz_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOrRefuse(decodeFxe2, data, size);
    return 0;
}
