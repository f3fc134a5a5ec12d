// Reads a whole file into memory, for the modes that look at files
// pressling wrote (test, list, unpack), on the same reader as the crunching
// run's input (streams/input_file.h), with the reason as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file, refusing one larger than `limit` bytes. Returns "" on
// success, else why not ("No such file or directory", "larger than N bytes").
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes);
