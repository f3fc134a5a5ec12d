// The decruncher stubs that this version writes, by algorithm, with the
// places of the parameter words that finishing fills in (generated from the
// stubs' labels into stub_images.h), and the size rule
// behind the oversize warning. The file check compares a file's stub with
// these images and its parameter words with its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/stub_images.h"  // the parameter word offsets, from the stubs' labels

struct StubImage {
    const uint8_t* bytes;
    int32_t length;
};

// The stub of algorithm 0, 2 or 3 that is `length` bytes long: this
// version's, or an earlier version's whose files stay valid (the FXE3 stubs
// of 0.6.0 and 0.7.0); nothing for any other number or length.
std::optional<StubImage> stubImageFor(int algorithm, size_t length);

// True when a stub's parameter word starts at `offset`.
bool isParameterWord(int32_t offset);

// True when the oversize warning applies to a program of `inputSize` bytes
// unpacked by the stub of `algorithm` whose data start is `dataStart`.
bool unpackedBlockOversized(int algorithm, uint32_t dataStart, int64_t inputSize);
