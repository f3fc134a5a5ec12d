// The cruncher's command line: options, the two file arguments, the usage text.
#pragma once

#include <cstdint>
#include <string>

// What a run does: crunch one input (the default), or test, list or unpack
// files that pressling wrote, or show the help (--help) or the version
// (--version, -V).
enum class RunMode { crunch, test, list, unpack, help, version };

struct CruncherSettings {
    RunMode mode = RunMode::crunch;
    int32_t algorithm = 2;
    bool fxeOutput = true;
    bool rawOutput = false;
    const char* title = nullptr;
    const char* author = nullptr;
    const char* bmpIconPath = nullptr;
    const char* rawIconPath = nullptr;
    const char* algorithmText = nullptr;  // the value of -A as given
    bool quiet = false;                   // -q
    uint32_t clockFrequency = 0;
    uint32_t clockSetting = 0;
    const char* inputPath = nullptr;
    const char* outputPath = nullptr;
    // Test and list: every file argument, in order.
    char** files = nullptr;
    int32_t fileCount = 0;
    // When the command line is refused: what was wrong, as one line
    // ("pressling: unknown option -x"); empty for -h, which asks for the usage.
    std::string mistake;
};

inline constexpr uint32_t fastClockFrequency = 132000000;
inline constexpr uint32_t fastClockSetting = 0x24001;

// Reads options and file arguments (reordering argv). Returns false when the
// usage text is due: -h, an unknown option, a missing option argument, more
// than one of -T, -l and -u, or too few file arguments (two to crunch or
// unpack, one to test or list); `settings.mistake` then says which, except
// for -h. --help and --version anywhere before "--" win over everything else.
bool readCommandLine(int32_t argc, char** argv, CruncherSettings& settings);

// The usage text, on standard error (or standard output for --help).
void printUsage(const char* programName, bool onStandardOutput = false);

// Reads an algorithm number as the C library's atoi does: leading blanks and
// one sign, digits up to the first other character, 0 without digits.
int32_t decimalPrefix(const char* text);
