/*
 * Turns the cruncher's argv into a CruncherSettings in three passes. A first pass over the words
 * catches --help, --version and unknown long options. options::getopt then walks the letters of
 * optionString, and whatever follows optind must be the file names that the chosen mode needs.
 * Every refusal goes through refuse, which leaves a one-line reason in settings.mistake and
 * returns false so that the caller prints the usage; -h returns false and leaves mistake empty.
 * printUsage writes the same text to either stream.
 */
#include "driver/command_line.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <string>

#include "common/standard_output.h"
#include "driver/console.h"
#include "driver/option_scanner.h"

namespace {

// A letter followed by ':' takes a value (t, a, A, b, B); the default branch looks this up to tell
// a missing value from an unknown letter. -F is accepted and has no effect.
constexpr const char* optionString = "t:a:A:b:B:ghdfFTluqV";

// Sets the run mode; a second, different mode is a usage error.
bool chooseMode(CruncherSettings& settings, RunMode mode) {
    // The mode starts as crunch, so the first of -T, -l and -u always succeeds. Repeating one
    // letter passes: "-l -l" stays list, while "-l -T" fails because the mode is list, not test.
    if (settings.mode != RunMode::crunch && settings.mode != mode) return false;
    settings.mode = mode;
    return true;
}

}  // namespace

// Blanks are space and the characters from tab to carriage return. Examples: "  -42x" gives -42,
// while "" and "x" give 0.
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
    // A negative saturated number gives -INT32_MAX, not INT32_MIN.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// The long options, which no letter spells: --help and --version win over
// everything else on the line; any other word that starts with "--" (but "--"
// itself, the end of the options) is a mistake.
bool readLongOptions(int32_t argc, char** argv, CruncherSettings& settings) {
    // This pass finishes before the mistake pass, so "--bogus --help" still shows the help. The
    // null check stops at a shortened argv.
    for (int32_t i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        if (word == "--help") {
            settings.mode = RunMode::help;
            return true;
        }
        if (word == "--version") {
            settings.mode = RunMode::version;
            return true;
        }
    }
    for (int32_t i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        // rfind at position 0 is a prefix test; "--" itself has already ended the loop, and
        // single-dash words are left to getopt.
        if (word.rfind("--", 0) == 0) {
            settings.mistake = "pressling: unknown option " + word;
            return false;
        }
    }
    return true;
}

// Accepts ASCII digits only, at least one, so "+3", " 3" and "" are refused.
bool isPlainNumber(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

bool refuse(CruncherSettings& settings, std::string mistake) {
    settings.mistake = std::move(mistake);
    return false;
}

}  // namespace

bool readCommandLine(int32_t argc, char** argv, CruncherSettings& settings) {
    if (!readLongOptions(argc, argv, settings)) return false;
    // No letters are read and no file arguments are checked.
    if (settings.mode == RunMode::help || settings.mode == RunMode::version) return true;
    for (;;) {
        const int32_t option = options::getopt(argc, argv, optionString);
        if (option == -1) break;
        switch (option) {
            case 't': settings.title = options::optarg; break;
            case 'a': settings.author = options::optarg; break;
            case 'b': settings.bmpIconPath = options::optarg; break;
            case 'B': settings.rawIconPath = options::optarg; break;
            case 'g': settings.fxeOutput = false; break;
            case 'A':
                // Digits alone: "3x", " 3" or a file name (-A in.gxb out.fxe) is a mistake to name.
                if (!isPlainNumber(options::optarg)) {
                    return refuse(settings, std::string("pressling: -A ") + options::optarg +
                                                ": choose 0 (FXE0), 2 (FXE2) or 3 (FXE3)");
                }
                // Only digits reach this point. A number too big for int32 saturates to INT32_MAX,
                // which the crunch run rejects as an unknown algorithm.
                settings.algorithm = decimalPrefix(options::optarg);
                settings.algorithmText = options::optarg;
                break;
            case 'd': settings.rawOutput = true; break;
            case 'f':
                settings.clockFrequency = fastClockFrequency;
                settings.clockSetting = fastClockSetting;
                break;
            case 'F': break;
            case 'q': settings.quiet = true; break;
            // Returns at once: options after -V are never read, and no file names are required.
            case 'V': settings.mode = RunMode::version; return true;
            case 'T':
            case 'l':
            case 'u':
                if (!chooseMode(settings, option == 'T'   ? RunMode::test
                                          : option == 'l' ? RunMode::list
                                                          : RunMode::unpack)) {
                    return refuse(settings, "pressling: -T, -l and -u cannot be combined");
                }
                break;
            // Returns false with mistake left empty, which asks for the usage without an error
            // line.
            case 'h': return false;
            default: {
                // '?': an unknown letter, or a letter whose value is missing.
                const char letter = static_cast<char>(options::optopt);
                // ':' and 0 are excluded because strchr would find the ':' inside optionString, or
                // its terminating NUL for 0, and so report a value as missing.
                const char* known = letter != ':' && letter != 0 ? std::strchr(optionString, letter) : nullptr;
                if (known != nullptr && known[1] == ':') {
                    return refuse(settings, std::string("pressling: option -") + letter + " needs a value");
                }
                return refuse(settings, std::string("pressling: unknown option -") + letter);
            }
        }
    }
    // After getopt, optind indexes the first file argument; test and list take every remaining
    // name.
    const int32_t fileArguments = argc - options::optind;
    if (settings.mode == RunMode::test || settings.mode == RunMode::list) {
        if (fileArguments < 1) {
            return refuse(settings, settings.mode == RunMode::test ? "pressling: missing file to test"
                                                                   : "pressling: missing file to list");
        }
        settings.files = argv + options::optind;
        settings.fileCount = fileArguments;
        return true;
    }
    if (fileArguments < 1) return refuse(settings, "pressling: missing input file");
    if (fileArguments < 2) return refuse(settings, "pressling: missing output file");
    // Two names are the whole interface: a third is a mistake (the user may
    // have meant it as the input of another run), not a file to ignore.
    if (fileArguments > 2) {
        return refuse(settings, std::string("pressling: unexpected file name '") + argv[options::optind + 2] +
                                    "': give one input and one output");
    }
    settings.inputPath = argv[options::optind];
    settings.outputPath = argv[options::optind + 1];
    // The title defaults to the input path when -t is not given.
    if (settings.title == nullptr) settings.title = settings.inputPath;
    return true;
}

void printUsage(const char* programName, bool onStandardOutput) {
    const auto print = [onStandardOutput](const std::string& line) {
        if (onStandardOutput) {
            std::cout << line << '\n';
        } else {
            printError(line);
        }
    };
    print(std::string("Usage: ") + programName + " [-<options>] infile outfile");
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
             "  -q        Quiet: no banner, progress or summary line",
             "  -V        Show the version (also --version)",
             "  --help    Show this help on standard output",
         }) {
        print(line);
    }
    // Only standard output is flushed here; printError ends each line with std::endl.
    if (onStandardOutput) {
        std::cout << std::flush;
        common::noteStandardOutputWrite();
    }
}
