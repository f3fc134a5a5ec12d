// Fuzz target: the decoder that picks the algorithm by the magic, on any
// crunched data.
#include "decoders/crunched_data_decoder.h"
#include "fuzz_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOrRefuse(decodeCrunchedData, data, size);
    return 0;
}
