// The banner, the usage text and the reading of romsplice's switches.
#pragma once

#include <cstdint>

namespace romsplice {

void printbanner();
void printusage();

// What the command line asks for besides an action: the usage (-h, --help)
// or the version (-V, --version), which win over everything else on it.
enum class Request { action, help, version };
Request readrequest(int argc, char** argv);

// Prints "romsplice <version>".
void printversion();

// True when a file named by -b, -m or -l (an output of a split or a link)
// is the process's own standard output.
bool writesStandardOutput(int argc, char** argv);

// Reads the switches into the settings of firmware_state.h, stopping at the
// first bad argument after printing its error line; returns 0, or -1 on an error.
int32_t readswitches(int argc, char** argv);

}  // namespace romsplice
