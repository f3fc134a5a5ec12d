// Decruncher stubs of earlier versions that the file check still accepts
// (see earlier_stub_images.cpp).
#pragma once

#include <cstdint>

// The FXE3 stub of pressling 0.6.0.
extern const uint8_t fxe3StubImage060[1532];
// The FXE3 stub of pressling 0.7.0.
extern const uint8_t fxe3StubImage070[1792];
