// Fuzz target: romsplice's image loading and split, in-process, on any image
// of up to 512 KB, into a temporary folder; then a link of the two parts,
// which must give the image back (zero behind the menu).
//
// romsplice ends the process on every error, so the target gives it only
// what it accepts: a non-empty image (the fuzzer's inputs stay far below
// 512 KB) and, for the split, a menu length word of 1 to 491516 whose menu
// ends inside the image (a menu that runs past the end of a cut image is
// refused). Other images go through the info action alone. An exit is then
// a finding.
//
// Files are read back in blocks: a run costs well under a millisecond, so
// the fuzzer makes thousands of runs a second.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actions.h"
#include "firmware_layout.h"
#include "firmware_state.h"
#include "fuzz_input_file.h"

namespace {

void setName(char* buffer, size_t room, const std::string& path) {
    if (path.size() + 1 > room) std::abort();
    std::memcpy(buffer, path.c_str(), path.size() + 1);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(romsplice::imageSize));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t block[1 << 16];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace romsplice;
    if (size == 0 || size > static_cast<size_t>(imageSize)) return 0;
    const std::string image = writeFuzzFile("fw.bin", data, size);
    const std::string bios = fuzzScratchFolder() + "/bios.bin";
    const std::string menu = fuzzScratchFolder() + "/menu.gxb";
    const std::string linked = fuzzScratchFolder() + "/linked.bin";
    setName(fwfilename, fwfilenameSize, image);
    setName(biosname, biosnameSize, bios);
    setName(menuname, menunameSize, menu);

    // The buffer is never cleared within a run of the program; one input
    // is one run here.
    std::memset(biosmem, 0, sizeof biosmem);
    // Kept from run to run: a fresh 512 KB buffer costs page faults each time.
    static std::vector<uint8_t> padded(static_cast<size_t>(imageSize), 0);
    std::fill(padded.begin(), padded.end(), 0);
    std::memcpy(padded.data(), data, size);
    const uint32_t menuLength = static_cast<uint32_t>(padded[menuLengthOffset]) |
                                static_cast<uint32_t>(padded[menuLengthOffset + 1]) << 8 |
                                static_cast<uint32_t>(padded[menuLengthOffset + 2]) << 16 |
                                static_cast<uint32_t>(padded[menuLengthOffset + 3]) << 24;
    const bool menuInFile = size >= static_cast<size_t>(menuOffset) && menuLength <= size - menuOffset;
    if (menuLength == 0 || menuLength > static_cast<uint32_t>(menuRoom) || !menuInFile) {
        showinfo();
        return 0;
    }

    splitbios();
    const std::vector<uint8_t> biosFile = fileBytes(bios);
    const std::vector<uint8_t> menuFile = fileBytes(menu);
    if (biosFile.size() != static_cast<size_t>(biosSize) || menuFile.size() != menuLength) std::abort();
    if (std::memcmp(biosFile.data(), padded.data(), biosFile.size()) != 0) std::abort();
    if (std::memcmp(menuFile.data(), padded.data() + menuOffset, menuLength) != 0) std::abort();

    setName(fwfilename, fwfilenameSize, linked);
    std::memset(biosmem, 0, sizeof biosmem);
    makebios();
    // The linked image is the split image up to the menu's end, zeros behind it.
    const std::vector<uint8_t> linkedFile = fileBytes(linked);
    const size_t menuEnd = static_cast<size_t>(menuOffset) + menuLength;
    if (linkedFile.size() != static_cast<size_t>(imageSize)) std::abort();
    static const std::vector<uint8_t> zeros(static_cast<size_t>(imageSize), 0);
    if (std::memcmp(linkedFile.data(), padded.data(), menuEnd) != 0) std::abort();
    if (std::memcmp(linkedFile.data() + menuEnd, zeros.data(), linkedFile.size() - menuEnd) != 0) std::abort();
    return 0;
}
