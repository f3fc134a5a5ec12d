// The cruncher's command line: options, the two file arguments, the usage text.
#pragma once

#include <cstdint>
#include <string>

struct CruncherSettings {
    int32_t algorithm = 2;
    bool fxeOutput = true;
    bool rawOutput = false;
    const char* title = nullptr;
    const char* author = nullptr;
    const char* bmpIconPath = nullptr;
    const char* rawIconPath = nullptr;
    uint32_t clockFrequency = 0;
    uint32_t clockSetting = 0;
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
};

inline constexpr uint32_t fastClockFrequency = 132000000;
inline constexpr uint32_t fastClockSetting = 0x24001;

// Reads options and file arguments (reordering argv). Returns false when the
// usage text is due: -h, an unknown option, a missing option argument, or
// fewer than two file arguments.
bool readCommandLine(int32_t argc, char** argv, CruncherSettings& settings);

// The usage text, on standard error.
void printUsage(const char* programName);

// Reads an algorithm number as the C library's atoi does: leading blanks and
// one sign, digits up to the first other character, 0 without digits.
int32_t decimalPrefix(const char* text);
