#include "driver/inspect_modes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decoders/fxe3_decoder.h"
#include "driver/console.h"
#include "driver/crunched_file_check.h"
#include "driver/path_roles.h"
#include "streams/fwriter.h"
#include "streams/open_failure_reason.h"
#include "streams/whole_file_output.h"
#include "streams/whole_file_reader.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;

// No file that pressling writes comes near this: programs are at most 8 MB.
constexpr size_t largestCrunchedFile = 64u << 20;

const char* kindName(CrunchedKind kind) {
    switch (kind) {
        case CrunchedKind::fxe: return "FXE";
        case CrunchedKind::gxb: return "GXB";
        case CrunchedKind::bare: return "bare";
    }
    return "?";
}

std::string percent(double part, double whole) {
    if (whole <= 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * part / whole);
    return text;
}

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
        row("title", "'" + facts.title + "'");
        row("author", "'" + facts.author + "'");
    }
    row("unpacked", std::to_string(facts.unpackedSize) + " bytes");
    row("header", std::to_string(layout.headerSize) + " bytes");
    row("stub", std::to_string(layout.stubLength) + " bytes");
    row("crunched", std::to_string(facts.crunchedSize) + " bytes");
    if (layout.algorithm == 3)
        row("choices", describeFxe3Choices(file.data() + layout.dataOffset, file.size() - layout.dataOffset));
    row("ratio", percent(static_cast<double>(facts.fileSize - layout.headerSize), facts.unpackedSize) +
                     " of the unpacked size (stub and crunched data)");
    if (layout.kind == CrunchedKind::bare) return;
    row("clock", facts.clockSetting == 0 ? "unchanged" : "132 MHz (-f)");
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
        std::string fault = readWholeFile(path, largestCrunchedFile, file);
        if (!fault.empty()) fault = "cannot read: " + fault;
        CrunchedFileFacts facts;
        std::vector<uint8_t> program;
        if (fault.empty()) fault = testCrunchedFile(file, facts, program);
        if (fault.empty()) {
            printLine(std::string(path) + ": OK (" + formatName(facts.layout.algorithm) + ", " +
                      kindName(facts.layout.kind) + ", " + std::to_string(facts.unpackedSize) + " bytes)");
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
        if (i > 0) printLine("");
        printLine(std::string(path) + ":");
        std::vector<uint8_t> file;
        std::string fault = readWholeFile(path, largestCrunchedFile, file);
        if (!fault.empty()) fault = "cannot read: " + fault;
        CrunchedFileFacts facts;
        if (fault.empty()) fault = readCrunchedFacts(file, facts);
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
    const int32_t size = static_cast<int32_t>(program.size());
    if ((size > 0 && writer.write(program.data(), size) != size) || !output.commit(writer)) {
        const int error = output.lastError() != 0 ? output.lastError() : writer.lastError();
        printError(std::string("** Error: cannot write '") + outputPath + "': " + systemErrorText(error));
        return exitFailure;
    }
    printLine(std::string("Unpacked ") + formatName(facts.layout.algorithm) + " - " + std::to_string(size) + " bytes");
    return exitSuccess;
}
