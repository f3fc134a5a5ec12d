// The summary line printed after a successful run.
#pragma once

#include <cstdint>
#include <string>

// "\rCrunched P% - total N bytes", P the saving in per cent printed like %.3g.
// An empty input has no meaningful ratio; its saving is shown as 0.
std::string summaryLine(int32_t programBytes, int32_t inputLength);

// The saving as the summary line prints it ("41.3"; "0" without input).
std::string savingPercent(int64_t programBytes, int64_t inputLength);
