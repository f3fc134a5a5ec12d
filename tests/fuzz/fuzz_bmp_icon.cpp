// Fuzz target: the BMP icon loader on any file (header checks, the seek to
// the pixel data, the pixel reads). It must answer 0 or -1 and nothing else.
#include <cstdint>
#include <cstdlib>

#include "container/icon_loaders.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeFuzzFile("icon.bmp", data, size);
    IconImage icon{};
    const int32_t result = loadBmpIcon(path.c_str(), icon);
    if (result != 0 && result != -1) std::abort();
    return 0;
}
