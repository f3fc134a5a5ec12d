/*
 * Scans command-line options in GNU getopt style, keeping state in namespace-level variables
 * between calls. letterCursor walks through a word of grouped letters; for example, with "-ab" a
 * call returns 'a' and the next call returns 'b' without moving on. In permuting mode,
 * firstNonOption and lastNonOption mark the block of non-options skipped so far. rotateBlocks
 * moves the options scanned later in front of that block, so at the end optind points at the first
 * non-option. The first character of the option string chooses the order mode, and setting optind
 * to 0 starts a new scan.
 */
#include "driver/option_scanner.h"

#include <cstring>
#include <utility>

namespace options {

int32_t optind = 1;
char* optarg = nullptr;
int32_t optopt = '?';

namespace {

enum class OrderMode { permuteArguments, stopAtNonOption, returnNonOptions };

char* letterCursor = nullptr;
OrderMode orderMode = OrderMode::permuteArguments;
int32_t firstNonOption = 1;
int32_t lastNonOption = 1;
bool initialised = false;

bool isNonOption(const char* word) { return word[0] != '-' || word[1] == '\0'; }

// Moves the block [lastNonOption, optind) of options scanned since the last
// skipped non-options in front of the block [firstNonOption, lastNonOption)
// of those non-options, keeping the order within each block.
void rotateBlocks(char** argv) {
    int32_t bottom = firstNonOption;
    int32_t middle = lastNonOption;
    int32_t top = optind;
    // Each pass swaps the shorter block into its final place and shrinks the remaining range,
    // until one of the blocks is empty.
    while (top > middle && middle > bottom) {
        if (top - middle > middle - bottom) {
            const int32_t length = middle - bottom;
            for (int32_t i = 0; i < length; ++i) std::swap(argv[bottom + i], argv[top - length + i]);
            top -= length;
        } else {
            const int32_t length = top - middle;
            for (int32_t i = 0; i < length; ++i) std::swap(argv[bottom + i], argv[middle + i]);
            bottom += length;
        }
    }
    firstNonOption += optind - lastNonOption;
    lastNonOption = optind;
}

// Skips the order-mode prefix of the option string.
const char* optionLetters(const char* optionString) {
    return (optionString[0] == '+' || optionString[0] == '-') ? optionString + 1 : optionString;
}

void initialise(const char* optionString) {
    firstNonOption = lastNonOption = optind;
    letterCursor = nullptr;
    if (optionString[0] == '-') {
        orderMode = OrderMode::returnNonOptions;
    } else if (optionString[0] == '+') {
        orderMode = OrderMode::stopAtNonOption;
    } else {
        orderMode = OrderMode::permuteArguments;
    }
    initialised = true;
}

// Steps to the next word that holds option letters. Returns 0 when one was
// found (letterCursor set), otherwise the result for the caller.
int32_t advanceToOptionWord(int32_t argc, char** argv) {
    // The bounds are clamped here in case the caller moved optind back.
    if (lastNonOption > optind) lastNonOption = optind;
    if (firstNonOption > optind) firstNonOption = optind;

    if (orderMode == OrderMode::permuteArguments) {
        if (firstNonOption != lastNonOption && lastNonOption != optind) {
            rotateBlocks(argv);
        } else if (lastNonOption != optind) {
            firstNonOption = optind;
        }
        while (optind < argc && isNonOption(argv[optind])) ++optind;
        lastNonOption = optind;
    }

    // "--" ends the options. Whatever follows it joins the non-options, and the scan ends at argc.
    if (optind < argc && std::strcmp(argv[optind], "--") == 0) {
        ++optind;
        if (firstNonOption != lastNonOption && lastNonOption != optind) {
            rotateBlocks(argv);
        } else if (firstNonOption == lastNonOption) {
            firstNonOption = optind;
        }
        lastNonOption = argc;
        optind = argc;
    }

    if (optind == argc) {
        // When non-options were skipped, optind is left on the first of them for the caller.
        if (firstNonOption != lastNonOption) optind = firstNonOption;
        return -1;
    }

    // Permuting mode has already skipped every non-option, so this case is reached only in the
    // other two modes.
    if (isNonOption(argv[optind])) {
        if (orderMode == OrderMode::stopAtNonOption) return -1;
        optarg = argv[optind++];
        return 1;
    }

    letterCursor = argv[optind] + 1;
    return 0;
}

}  // namespace

int32_t getopt(int32_t argc, char** argv, const char* optionString) {
    if (argc < 1) return -1;
    optarg = nullptr;

    // An optind of 0 asks for a full reset, including the order mode.
    if (optind == 0) {
        optind = 1;
        initialise(optionString);
    } else if (!initialised) {
        initialise(optionString);
    }
    const char* letters = optionLetters(optionString);
    const bool colonForMissingArgument = letters[0] == ':';

    if (letterCursor == nullptr || *letterCursor == '\0') {
        const int32_t result = advanceToOptionWord(argc, argv);
        if (result != 0) return result;
    }

    const char letter = *letterCursor++;
    // optind moves on once the last letter of a word is taken, so it then points at the following
    // word.
    if (*letterCursor == '\0') ++optind;

    const char* entry = std::strchr(letters, letter);
    // ':' only marks arguments in the option string and is never an option itself.
    if (entry == nullptr || letter == ':') {
        optopt = static_cast<unsigned char>(letter);
        return '?';
    }

    // An attached argument, as in "-ofile", takes the rest of the word. An optional "::" argument
    // may only be attached. A required one otherwise takes the whole next word, which optind
    // already points at.
    if (entry[1] == ':') {
        const bool optional = entry[2] == ':';
        if (*letterCursor != '\0') {
            optarg = letterCursor;
            ++optind;
        } else if (optional) {
            optarg = nullptr;
        } else if (optind == argc) {
            optopt = static_cast<unsigned char>(letter);
            letterCursor = nullptr;
            return colonForMissingArgument ? ':' : '?';
        } else {
            optarg = argv[optind++];
        }
        letterCursor = nullptr;
    }
    return static_cast<unsigned char>(letter);
}

}  // namespace options
