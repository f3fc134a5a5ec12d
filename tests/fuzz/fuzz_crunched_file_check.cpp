// Fuzz target: the recogniser of pressling's output and the whole file
// check (what `pressling -l` and `-T` do) on any file. A file that passes
// must have unpacked to exactly its stated size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "container/crunched_file.h"
#include "driver/crunched_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    (void)recogniseCrunched(data, size);

    CrunchedFileFacts facts;
    (void)readCrunchedFacts(file, facts);

    CrunchedFileFacts tested;
    std::vector<uint8_t> program;
    if (testCrunchedFile(file, tested, program).empty() && program.size() != tested.unpackedSize) std::abort();
    return 0;
}
