// The modes that work on files pressling wrote, all on the host: -T tests
// each file the way `gzip -t` does (one line per file), -l lists what each
// file holds, -u unpacks one file back to the program image it was made
// from. Each returns the exit status of the run.
#pragma once

#include <cstdint>

int runTestMode(char** files, int32_t count);
int runListMode(char** files, int32_t count);
int runUnpackMode(const char* inputPath, const char* outputPath);
