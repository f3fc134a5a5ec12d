// Fuzz target: the host-side FXE3 decoder on any crunched data.
#include "decoders/fxe3_decoder.h"
#include "fuzz_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOrRefuse(decodeFxe3, data, size);
    return 0;
}
