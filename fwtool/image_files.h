// Loading files into the image buffer and saving parts of it. Both end the
// process with status -1 on any failure, after printing the message and,
// when the system gave one, a line with its reason.
//
// A save is written whole or not at all (safe_output.h): savemem completes
// an output under a temporary name and commitsaves puts every completed
// output of the action in place, so an action that fails after a save
// leaves its earlier outputs as they were.
#pragma once

#include <cstdint>

namespace romsplice {

// Loads the whole file `path` into biosmem at `offset`, refusing files longer
// than `maxsize` or than the room left in the buffer; returns the file's length.
int32_t loadmem(const char* path, int32_t offset, int32_t maxsize);

// Writes `size` bytes of biosmem from `offset` for the file `path`; returns 1.
// The file itself changes only with commitsaves, which says it is saved.
int32_t savemem(const char* path, int32_t offset, int32_t size);

// Puts every output that savemem completed in place of its file, all or
// none, then prints "file: <path> saved (<n> bytes)." for each.
void commitsaves();

}  // namespace romsplice
