// The tool's static state: the image buffer and the settings that the
// command line fills.
#pragma once

#include <cstdint>

#include "firmware_layout.h"

namespace romsplice {

// The image buffer, all zero at start and never cleared within one run.
extern uint8_t biosmem[imageSize];

constexpr int fwfilenameSize = 160;
constexpr int biosnameSize = 160;
constexpr int menunameSize = 132;

extern char fwfilename[fwfilenameSize];  // image file: input of info and split, output of link
extern char biosname[biosnameSize];      // bios file: output of split, input of link
extern char menuname[menunameSize];      // menu file: output of split, input of link

enum : int { actionInfo = 0, actionSplit = 1, actionLink = 2 };

extern int action;   // actionInfo, actionSplit or actionLink
extern int verbose;  // 1 prints the checksums

}  // namespace romsplice
