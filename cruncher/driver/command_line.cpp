#include "driver/command_line.h"

#include <cctype>

#include "driver/console.h"
#include "driver/option_scanner.h"

namespace {

constexpr const char* optionString = "t:a:A:b:B:ghdfFTlu";

// Sets the run mode; a second, different mode is a usage error.
bool chooseMode(CruncherSettings& settings, RunMode mode) {
    if (settings.mode != RunMode::crunch && settings.mode != mode) return false;
    settings.mode = mode;
    return true;
}

}  // namespace

int32_t decimalPrefix(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        // Saturate instead of overflowing; any such number is an unknown algorithm.
        if (value < INT32_MAX) value = value * 10 + (*text - '0');
        ++text;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

bool readCommandLine(int32_t argc, char** argv, CruncherSettings& settings) {
    for (;;) {
        const int32_t option = options::getopt(argc, argv, optionString);
        if (option == -1) break;
        switch (option) {
            case 't': settings.title = options::optarg; break;
            case 'a': settings.author = options::optarg; break;
            case 'b': settings.bmpIconPath = options::optarg; break;
            case 'B': settings.rawIconPath = options::optarg; break;
            case 'g': settings.fxeOutput = false; break;
            case 'A': settings.algorithm = decimalPrefix(options::optarg); break;
            case 'd': settings.rawOutput = true; break;
            case 'f':
                settings.clockFrequency = fastClockFrequency;
                settings.clockSetting = fastClockSetting;
                break;
            case 'F': break;
            case 'T':
                if (!chooseMode(settings, RunMode::test)) return false;
                break;
            case 'l':
                if (!chooseMode(settings, RunMode::list)) return false;
                break;
            case 'u':
                if (!chooseMode(settings, RunMode::unpack)) return false;
                break;
            default: return false;  // -h, '?' and anything else
        }
    }
    if (settings.mode == RunMode::test || settings.mode == RunMode::list) {
        if (argc - options::optind < 1) return false;
        settings.files = argv + options::optind;
        settings.fileCount = argc - options::optind;
        return true;
    }
    if (argc - options::optind < 2) return false;
    settings.inputPath = argv[options::optind];
    settings.outputPath = argv[options::optind + 1];
    if (settings.title == nullptr) settings.title = settings.inputPath;
    return true;
}

void printUsage(const char* programName) {
    printError(std::string("Usage: ") + programName + " [-<options>] infile outfile");
    for (const char* line : {
             "Options:",
             "  -t string Set game title (32 chars max, default=infile)",
             "  -a string Set game author info (32 chars max, default='')",
             "  -b file   Use uncompressed .bmp file for icon (default=GPlogo)",
             "  -B file   Use raw .bin file for icon (default=GPlogo)",
             "  -g        Save outfile as GXB (default=FXE)",
             "  -A n      Select algorithm (0=FXE0, 2=FXE2, 3=FXE3), default=2",
             "  -h        Show help",
             "  -d        Save file as raw data (no GXB or FXE headers)",
             "  -f        Fast decompression (sets 132MHz clockspeed)",
             "  -T        Test crunched files: pressling -T file...",
             "  -l        List crunched files: pressling -l file...",
             "  -u        Unpack a crunched file: pressling -u infile outfile",
         }) {
        printError(line);
    }
}
