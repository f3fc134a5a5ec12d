// What the fuzz targets of file-reading functions share: the fuzzer's bytes
// as a file in a private temporary folder, made once per process and
// rewritten for every input, and quiet standard streams (the functions under
// test print their messages; the findings come from the sanitizers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A folder of its own under the system's temporary folder, removed at exit.
const std::string& fuzzScratchFolder();

// Writes `size` bytes to `name` in the scratch folder and returns its path.
std::string writeFuzzFile(const char* name, const uint8_t* data, size_t size);

// Sends standard output to /dev/null and silences std::cout and std::cerr
// (C's stderr stays, for the sanitizers' reports).
void quietStandardStreams();
