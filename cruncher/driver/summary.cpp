/*
 * Formats the percentage saved and the summary line built from it. An input length of zero or less
 * shows a saving of 0.
 */
#include "driver/summary.h"

#include <cstdio>

std::string savingPercent(int64_t programBytes, int64_t inputLength) {
    double saving = 0.0;
    if (inputLength > 0) {
        saving = 100.0 - (static_cast<double>(programBytes) / static_cast<double>(inputLength)) * 100.0;
    }
    char percent[32];
    // The value is printed to three significant figures, so 41.25 becomes "41.3". Output larger
    // than the input gives a negative value.
    std::snprintf(percent, sizeof percent, "%.3g", saving);
    return percent;
}

std::string summaryLine(int32_t programBytes, int32_t inputLength) {
    return std::string("\rCrunched ") + savingPercent(programBytes, inputLength) + "% - total " +
           std::to_string(programBytes) + " bytes";
}
