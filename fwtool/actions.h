// The three actions of romsplice; each works on the image file named in
// fwfilename and ends the process on any error. Split and link first refuse
// file names that reach the same file (file_roles.h), and replace their
// outputs only once every output is complete (safe_output.h).
#pragma once

#include <cstdint>

namespace romsplice {

// Shows the checksums (when verbose) and the identification lines of an image.
int32_t showinfo();

// Splits an image into the bios file (biosname) and the menu file (menuname).
int32_t splitbios();

// Links the bios file and the menu file into a 524288-byte image.
int32_t makebios();

}  // namespace romsplice
