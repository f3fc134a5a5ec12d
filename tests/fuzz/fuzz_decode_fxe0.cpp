// Fuzz target: the host-side FXE0 decoder on any crunched data.
#include "decoders/fxe0_decoder.h"
#include "fuzz_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOrRefuse(decodeFxe0, data, size);
    return 0;
}
