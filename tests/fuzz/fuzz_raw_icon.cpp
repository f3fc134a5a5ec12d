// Fuzz target: the raw icon loader: a file of 1024 bytes or more gives its
// first 1024 bytes, anything shorter is refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "container/icon_loaders.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeFuzzFile("icon.bin", data, size);
    IconImage icon{};
    const int32_t result = loadRawIcon(path.c_str(), icon);
    if (size >= icon.size()) {
        if (result != 0 || std::memcmp(icon.data(), data, icon.size()) != 0) std::abort();
    } else if (result != -1) {
        std::abort();
    }
    return 0;
}
