#include "driver/summary.h"

#include <cstdio>

std::string summaryLine(int32_t programBytes, int32_t inputLength) {
    double saving = 0.0;
    if (inputLength > 0) {
        saving = 100.0 - (static_cast<double>(programBytes) / static_cast<double>(inputLength)) * 100.0;
    }
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.3g", saving);
    return std::string("\rCrunched ") + percent + "% - total " + std::to_string(programBytes) + " bytes";
}
