// Format: docs/fxe-header.md
// The FXE header: built-in template, title, author, icon, and the size fix-up.
#pragma once

#include <cstdint>

#include "streams/stream_interfaces.h"

inline constexpr int32_t fxeHeaderSize = 1128;

int32_t writeHeader(OutputStream& writer, const char* title, const char* author, const char* bmpPath,
                    const char* rawPath);
int32_t fixHeader(OutputStream& writer, int32_t programSize);
