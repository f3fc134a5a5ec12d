/*
 * Checks the one-line summary printed after a crunch: a carriage return, then the saving (one
 * minus output over input, as a percentage in three significant digits), then the output size.
 */
#include <gtest/gtest.h>

#include "driver/summary.h"

namespace {

TEST(SummaryLine, SavingInThreeSignificantDigits) {
    struct Case {
        int32_t programBytes;
        int32_t inputLength;
        const char* expected;
    };
    for (const Case& c : {
             // 54321 of 100000 bytes saves 45.679%, shown as 45.7%; 9999999 of 1000 gives
             // -999899.9%, which three significant digits turn into -1e+06.
             Case{54321, 100000, "\rCrunched 45.7% - total 54321 bytes"},
             Case{500, 100, "\rCrunched -400% - total 500 bytes"}, Case{60, 100, "\rCrunched 40% - total 60 bytes"},
             Case{100, 100, "\rCrunched 0% - total 100 bytes"}, Case{1, 1000000, "\rCrunched 100% - total 1 bytes"},
             Case{99999, 100000, "\rCrunched 0.001% - total 99999 bytes"},
             Case{9999999, 1000, "\rCrunched -1e+06% - total 9999999 bytes"},
             Case{12, 0, "\rCrunched 0% - total 12 bytes"},  // empty input: no ratio
         }) {
        EXPECT_EQ(summaryLine(c.programBytes, c.inputLength), c.expected);
    }
}

}  // namespace
