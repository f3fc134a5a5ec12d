// Loading files into the image buffer and saving parts of it. Both end the
// process with status -1 on any failure, after printing the message.
#pragma once

#include <cstdint>

namespace romsplice {

// Loads the whole file `path` into biosmem at `offset`, refusing files longer
// than `maxsize` or than the room left in the buffer; returns the file's length.
int32_t loadmem(const char* path, int32_t offset, int32_t maxsize);

// Writes `size` bytes of biosmem from `offset` into the file `path`; returns 1.
int32_t savemem(const char* path, int32_t offset, int32_t size);

}  // namespace romsplice
