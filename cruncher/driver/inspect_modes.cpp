/*
 * Carries out the three host-side inspection modes on files that pressling wrote. Each mode reads
 * a whole file up to the crunched-file size limit before anything else. -T and -u then decode it
 * completely with testCrunchedFile, while -l reads only its facts with readCrunchedFacts. The test
 * and list modes go through every named file even after one fails, and they return failure if any
 * file failed. Unpack checks that its two paths name different files before it reads anything. It
 * then writes the decoded program in bounded pieces and commits the output under an interrupt
 * shield, so an interrupt cannot cut the save short.
 */
#include "driver/inspect_modes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/interrupt_cleanup.h"
#include "container/size_limit.h"
#include "decoders/fxe3_decoder.h"
#include "driver/console.h"
#include "driver/crunched_file_check.h"
#include "driver/path_roles.h"
#include "driver/summary.h"
#include "streams/fwriter.h"
#include "streams/open_failure_reason.h"
#include "streams/whole_file_output.h"
#include "streams/whole_file_reader.h"

namespace {

// These are the run's exit statuses; a single failed file in any mode gives 1.
constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;

// The largest file that pressling can have written (container/size_limit.h).
constexpr size_t largestCrunchedFile = largestCrunchedFileSize;

const char* kindName(CrunchedKind kind) {
    switch (kind) {
        case CrunchedKind::fxe: return "FXE";
        case CrunchedKind::gxb: return "GXB";
        case CrunchedKind::bare: return "bare";
    }
    // This is reached only for a value outside the three enumerators.
    return "?";
}

// A title or author from someone else's file: bytes that a terminal takes
// for control (below 0x20, and 0x7F) are shown as \xNN, so that a listing
// can never recolour or retitle the terminal.
std::string shownSafely(const std::string& text) {
    // For example, an escape byte 0x1B is added as the four characters \x1B. The 8-byte buffer
    // holds those four and the terminating NUL.
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string quoted(const std::string& text) {
    std::string result(1, '\'');
    result.append(text);
    result.push_back('\'');
    return result;
}

// What -T could check, after "OK": FXE3 data carries a CRC-32 of the
// program; FXE0 and FXE2 data carry no checksum, and bare data has no stub.
// Bare FXE3 data of the first model (pressling 0.6.0) is for the device
// library, which refuses it: -T says so.
std::string checkedText(const CrunchedFileFacts& facts, const std::vector<uint8_t>& file) {
    const bool bare = facts.layout.kind == CrunchedKind::bare;
    const std::string format = formatName(facts.layout.algorithm);
    const std::string start =
        format + ", " + kindName(facts.layout.kind) + ", " + std::to_string(facts.unpackedSize) + " bytes";
    // Algorithm 3 is the only format with a checksum. For bare data, the data itself is examined
    // to see whether it is the first FXE3 model.
    if (facts.layout.algorithm == 3) {
        if (bare && isFirstFxe3Model(file.data() + facts.layout.dataOffset, file.size() - facts.layout.dataOffset))
            return start +
                   ", CRC-32 matches; the first FXE3 model (pressling 0.6.0), which the device library "
                   "does not decode: crunch the data again";
        return start + ", CRC-32 matches";
    }
    return start + (bare ? "; structure checked; " : "; stub and structure checked; ") + format +
           " carries no checksum";
}

// The name is padded to 14 columns, so each value starts in column 16; "kind", for example, gets
// 10 spaces. Each name must be at most 14 characters, or the unsigned count wraps. The longest
// name used here is "run address", at 11.
void row(const char* name, const std::string& value) {
    std::string line = "  ";
    line += name;
    line.append(14 - std::strlen(name), ' ');
    printLine(line + value);
}

void listFacts(const CrunchedFileFacts& facts, const std::vector<uint8_t>& file) {
    const CrunchedLayout& layout = facts.layout;
    row("kind", kindName(layout.kind));
    row("algorithm", formatName(layout.algorithm));
    if (layout.kind == CrunchedKind::fxe) {
        row("title", quoted(shownSafely(facts.title)));
        row("author", quoted(shownSafely(facts.author)));
    }
    row("unpacked", std::to_string(facts.unpackedSize) + " bytes");
    row("header", std::to_string(layout.headerSize) + " bytes");
    row("stub", std::to_string(layout.stubLength) + " bytes");
    row("crunched", std::to_string(facts.crunchedSize) + " bytes");
    if (layout.algorithm == 3)
        row("choices", describeFxe3Choices(file.data() + layout.dataOffset, file.size() - layout.dataOffset));
    // Spoken of as the crunching summary speaks of it: the saving.
    row("ratio", savingPercent(static_cast<int64_t>(facts.fileSize - layout.headerSize), facts.unpackedSize) +
                     "% saved (stub and crunched data against the unpacked size)");
    // Bare data has no stub, so it has no clock, run address or size warning to show.
    if (layout.kind == CrunchedKind::bare) return;
    row("clock", facts.clockSetting == 0 ? "unchanged" : "132 MHz (-f)");
    // If the run address is not the data start, the program was laid out with a gap between
    // sections.
    row("run address",
        hexAddress(facts.runAddress) +
            (facts.runAddress == facts.dataStart ? " (behind the stub)" : " (data start of a program with a gap)"));
    row("oversize", facts.oversized ? "yes: the unpacked program might not fit in memory" : "no");
}

}  // namespace

int runTestMode(char** files, int32_t count) {
    int status = exitSuccess;
    for (int32_t i = 0; i < count; ++i) {
        const char* path = files[i];
        std::vector<uint8_t> file;
        // An unreadable file, or one over the size limit, fails here with its reason. It does not
        // stop the rest of the files from being tested.
        std::string fault = readWholeFile(path, largestCrunchedFile, file);
        if (!fault.empty()) fault = "cannot read: " + fault;
        CrunchedFileFacts facts;
        std::vector<uint8_t> program;
        // The unpacked program is needed only for the full check and is then discarded. Its facts
        // feed the OK line.
        if (fault.empty()) fault = testCrunchedFile(file, facts, program);
        if (fault.empty()) {
            printLine(std::string(path) + ": OK (" + checkedText(facts, file) + ")");
        } else {
            printLine(std::string(path) + ": FAILED: " + fault);
            status = exitFailure;
        }
    }
    return status;
}

int runListMode(char** files, int32_t count) {
    int status = exitSuccess;
    for (int32_t i = 0; i < count; ++i) {
        const char* path = files[i];
        // A blank line separates each file's block from the one before it.
        if (i > 0) printLine("");
        printLine(std::string(path) + ":");
        std::vector<uint8_t> file;
        std::string fault = readWholeFile(path, largestCrunchedFile, file);
        if (!fault.empty()) fault = "cannot read: " + fault;
        CrunchedFileFacts facts;
        if (fault.empty()) fault = readCrunchedFacts(file, facts);
        // A failing file gets a single error row in place of its facts, and the listing goes on to
        // the next file.
        if (!fault.empty()) {
            row("error", fault);
            status = exitFailure;
            continue;
        }
        listFacts(facts, file);
    }
    return status;
}

int runUnpackMode(const char* inputPath, const char* outputPath) {
    // The paths are compared before the input is read, so -u with the same file twice changes
    // nothing.
    const std::string clash = findSharedPath({{"input", inputPath}, {"output", outputPath}});
    if (!clash.empty()) {
        printError(clash);
        return exitFailure;
    }
    std::vector<uint8_t> file;
    std::string fault = readWholeFile(inputPath, largestCrunchedFile, file);
    if (!fault.empty()) {
        printError(std::string("** Error: cannot open '") + inputPath + "': " + fault);
        return exitFailure;
    }
    CrunchedFileFacts facts;
    std::vector<uint8_t> program;
    // The output is opened only after the whole program has been decoded and checked.
    fault = testCrunchedFile(file, facts, program);
    if (!fault.empty()) {
        printError(std::string("** Error: '") + inputPath + "' does not unpack: " + fault);
        return exitFailure;
    }

    fwriter writer;
    WholeFileOutput output(outputPath);
    if (!output.open(writer)) {
        printError(std::string("** Error: failed to open file '") + outputPath + "'..");
        printError(std::string("** Error: cannot open '") + outputPath + "': " + systemErrorText(output.lastError()));
        return exitFailure;
    }
    // Written in pieces that the writer's count holds: no size is narrowed.
    constexpr size_t piece = 1u << 20;
    bool written = true;
    for (size_t done = 0; written && done < program.size(); done += piece) {
        const int32_t count = static_cast<int32_t>(std::min(piece, program.size() - done));
        written = writer.write(program.data() + done, count) == count;
    }
    // An interrupt meanwhile waits until the output is saved and said to be.
    common::InterruptShield shield;
    const bool committed = written && output.commit(writer);
    for (const std::string& warning : output.takeWarnings()) printError("++ Warning - " + warning);
    if (!committed) {
        // The output's own error comes first. If it has none, the failure is taken to be the
        // writer's.
        const int error = output.lastError() != 0 ? output.lastError() : writer.lastError();
        printError(std::string("** Error: cannot write '") + outputPath + "': " + systemErrorText(error));
        return exitFailure;
    }
    printNotice(std::string("Unpacked ") + formatName(facts.layout.algorithm) + " - " + std::to_string(program.size()) +
                " bytes");
    // An interrupt that arrived while the shield was up is reported only after the save has
    // finished.
    if (common::interruptPending()) {
        printError(std::string("pressling: '") + outputPath + "' was saved before the run was interrupted");
    }
    return exitSuccess;
}
