/*
 * Defines the shared buffer and settings; by default, info on fw.bin.
 */
#include "firmware_state.h"

namespace romsplice {

uint8_t biosmem[imageSize];

char fwfilename[fwfilenameSize] = "fw.bin";
char biosname[biosnameSize] = "bios.bin";
char menuname[menunameSize] = "menu.gxb";

int action = actionInfo;
int verbose = 0;

}  // namespace romsplice
