// Loading an FXE icon from a 32x32 8-bit BMP file or from a raw 1024-byte file.
#pragma once

#include <cstdint>

#include "container/fxe_template.h"

// Each fills `icon` and returns 0, or prints its error on standard error and
// returns -1 (`icon` may then be partly overwritten). No exception leaves them.

// An uncompressed 32x32 BMP of 8 bits per pixel; the pixel bytes are taken as
// palette indices as they stand, the colour table is never read.
int32_t loadBmpIcon(const char* path, IconImage& icon);

// The first 1024 bytes of the file, already in the icon layout.
int32_t loadRawIcon(const char* path, IconImage& icon);
