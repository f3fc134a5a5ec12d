/*
 * Checks a GXB program image before it is crunched. checkGxbLength opens the file once so that the
 * reader's own lines and the open failure reason appear, closes it, loads the whole file up to
 * largestProgramSize and passes the bytes to checkGxbImage. checkGxbImage decodes the 28-byte
 * header, warns about a gap between code and data and about length mismatches, and decides how
 * many bytes to crunch. Both return -1 on failure and put a "** Error: " line into failureReason
 * when one is given; warnings go straight to the console.
 */
#include "driver/gxb_check.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <memory>
#include <vector>

#include "container/memory_map.h"
#include "container/size_limit.h"
#include "driver/console.h"
#include "driver/gxb_header.h"
#include "streams/freader.h"
#include "streams/input_file.h"
#include "streams/io_exception.h"
#include "streams/open_failure_reason.h"
#include "streams/open_modes.h"

namespace {

// The addition is done on unsigned values so that overflow wraps instead of being undefined;
// INT32_MAX + 1 gives INT32_MIN.
int32_t wrappingSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int32_t checkGxbLength(const char* path, int32_t* crunchLength, std::string* failureReason) {
    // Every failure goes through this lambda; failureReason may be null, and then only -1 tells
    // the caller.
    const auto fail = [&](const std::string& why) {
        if (failureReason != nullptr) *failureReason = "** Error: " + why;
        return -1;
    };
    // The file reader's own lines on a failed open are part of the check's output.
    std::unique_ptr<freader> reader;
    // The reader may throw or return a reader that is not open; both cases give the same message.
    try {
        reader = std::make_unique<freader>(path, openRead);
    } catch (const IOException&) {
        return fail(std::string("cannot open '") + path + "': " + openFailureReason(path));
    }
    if (!reader->isOpen()) return fail(std::string("cannot open '") + path + "': " + openFailureReason(path));
    reader->close();

    std::vector<uint8_t> image;
    const InputLoad load = readInputFile(path, largestProgramSize, image);
    if (load.result == InputLoadResult::tooLarge) return fail(std::string("'") + path + "' is too large");
    // A failed load with error 0 means the file changed while it was read.
    if (load.result != InputLoadResult::loaded) {
        return fail(std::string("cannot read '") + path +
                    "': " + (load.error != 0 ? systemErrorText(load.error) : "it changed while it was read"));
    }
    return checkGxbImage(image.data(), image.size(), path, crunchLength, failureReason);
}

int32_t checkGxbImage(const uint8_t* image, size_t size, const char* path, int32_t* crunchLength,
                      std::string* failureReason) {
    const auto fail = [&](const std::string& why) {
        if (failureReason != nullptr) *failureReason = "** Error: " + why;
        return -1;
    };
    if (size < static_cast<size_t>(gxbHeaderSize)) {
        return fail(std::string("'") + path + "' is shorter than a GXB header (28 bytes)");
    }
    // Larger sizes are refused so that the file length fits an int32_t.
    if (size > static_cast<size_t>(INT32_MAX)) return fail(std::string("'") + path + "' is too large");
    const int32_t fileLength = static_cast<int32_t>(size);
    uint8_t bytes[gxbHeaderSize];
    std::copy(image, image + gxbHeaderSize, bytes);

    const GxbHeader header = decodeGxbHeader(bytes);
    const int32_t statedLength = header.statedLength();
    int32_t result = 0;

    // The result stays 0 for continuous sections; with a gap it is the data start, and the gap is
    // computed unsigned because dataStart is the larger value.
    if (header.dataStart > header.codeEnd) {
        result = header.dataStart;
        // dataStart > codeEnd, so the unsigned difference is the true gap.
        const uint32_t gap = static_cast<uint32_t>(header.dataStart) - static_cast<uint32_t>(header.codeEnd);
        printLine("++ Warning - code and data sections are not continuous -> check you compiler options..");
        printLine("             Gap is " + std::to_string(gap) + " bytes");
    }
    // These warnings come before the length checks, so a file that then fails still shows them.
    if (wrappingSum(statedLength, result) > static_cast<int32_t>(unpackLimit)) {
        printLine("++ Warning - due gap decompresion MAY fail..");
    }

    // The file itself is never shortened: when it is longer than stated, only
    // the stated bytes are crunched. A negative stated length cannot be honoured.
    if (statedLength < 0) return fail(std::string("'") + path + "' states a negative length in its GXB header");
    // A header that states less than itself describes no program: the file
    // is data (whose first words happen to be small), to crunch with -d.
    if (statedLength < gxbHeaderSize) {
        return fail(std::string("'") + path + "' states a program of " + std::to_string(statedLength) +
                    " bytes in its GXB header, less than the header itself (28 bytes): it is not a program image; "
                    "use -d to crunch it as data");
    }
    // For example a 1000-byte file that states 900 bytes crunches 900 with a warning, while an
    // 800-byte file that states 900 crunches all 800 and warns that it would not run.
    int32_t length = fileLength;
    if (fileLength > statedLength) {
        printLine("++ Warning - file is longer than stated in the GXB header -> truncating..");
        length = statedLength;
    } else if (fileLength < statedLength) {
        printLine("++ Warning - file is shorter than stated in the GXB header (" + std::to_string(fileLength) + " of " +
                  std::to_string(statedLength) + " bytes) -> it would not run on the handheld..");
    }
    // crunchLength is written only when the check passes.
    if (crunchLength != nullptr) *crunchLength = length;
    return result;
}
