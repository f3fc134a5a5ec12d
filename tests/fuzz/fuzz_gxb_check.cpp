// Fuzz target: the GXB header check on any file. It must never change the
// file, and the length it hands on is never above the file's own. (A
// negative result is either a failure or a data start address of 0x80000000
// or above, which the driver refuses all the same.)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/gxb_check.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeFuzzFile("program.gxb", data, size);
    int32_t crunchLength = -7;
    std::string reason;
    const int32_t result = checkGxbLength(path.c_str(), &crunchLength, &reason);
    if (result >= 0 && (crunchLength < 0 || static_cast<size_t>(crunchLength) > size)) std::abort();

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0)) std::abort();
    return 0;
}
