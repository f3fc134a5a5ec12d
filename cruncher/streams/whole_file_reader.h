// Reads a whole file into memory, for the modes that look at files
// pressling wrote (test, list, unpack) and at the first bytes of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads at most `limit` bytes of the file at `path` into `bytes`. Returns ""
// on success, else the system's reason ("No such file or directory", ...).
std::string readFileStart(const char* path, size_t limit, std::vector<uint8_t>& bytes);

// Reads the whole file, refusing one larger than `limit` bytes.
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes);
