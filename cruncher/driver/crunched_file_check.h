// The host-side look at a file that pressling wrote (FXE, GXB or bare
// crunched data): the facts a listing shows, and the full test that a file
// is whole and unpacks, the way `gzip -t` tests a file. The test checks the
// container, that the stub is one this version writes byte for byte apart
// from its parameter words, that those words agree with the data (sizes,
// data start, run address, clock words), and that the crunched data decodes
// strictly to exactly its stated length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/crunched_file.h"

struct CrunchedFileFacts {
    CrunchedLayout layout{};
    std::string title;   // FXE only
    std::string author;  // FXE only
    uint32_t unpackedSize = 0;
    size_t crunchedSize = 0;  // the crunched data, framing and padding included
    size_t fileSize = 0;
    uint32_t dataStart = 0;  // B: where the crunched data lies behind the stub
    uint32_t runAddress = 0;
    uint32_t clockFrequency = 0;
    uint32_t clockSetting = 0;
    bool oversized = false;
};

// An address as "0x0C0002E8".
std::string hexAddress(uint32_t value);

// Reads the facts without decoding. Returns "" or why the file is not
// pressling's output.
std::string readCrunchedFacts(const std::vector<uint8_t>& file, CrunchedFileFacts& facts);

// The whole test. Returns "" when the file passes, else which check failed.
// On success `program` holds the unpacked program image.
std::string testCrunchedFile(const std::vector<uint8_t>& file, CrunchedFileFacts& facts, std::vector<uint8_t>& program);
