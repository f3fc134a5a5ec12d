#include "driver/cruncher_run.h"

#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "container/stub_parameters.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "driver/gxb_check.h"
#include "driver/summary.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/token_list.h"
#include "streams/freader.h"
#include "streams/fwriter.h"
#include "streams/limited_input.h"
#include "streams/open_modes.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int32_t chunksPerRead = 16;

// Opening the output truncates it, so an output that is the input itself
// would destroy the input before a byte of it was read.
bool sameFile(const char* inputPath, const char* outputPath) {
    std::error_code error;
    return std::filesystem::equivalent(inputPath, outputPath, error) && !error;
}

void openFailure(const char* path) { printError(std::string("** Error: failed to open file '") + path + "'.."); }

}  // namespace

int runCruncher(int argc, char** argv) {
    printLine("");
    printLine("pressling v0.5c");
    printLine("");

    CruncherSettings settings;
    if (!readCommandLine(argc, argv, settings)) {
        printUsage(argc > 0 && argv[0] != nullptr ? argv[0] : "pressling");
        return exitFailure;
    }

    if (settings.algorithm == 1) {
        printError("Sorry.. No bonus!");
        return exitFailure;
    }
    if (settings.algorithm != 0 && settings.algorithm != 2) {
        printError("** Error: unknown compression algorithm..");
        return exitFailure;
    }
    if (sameFile(settings.inputPath, settings.outputPath)) {
        printError(std::string("** Error: input and output are the same file '") + settings.outputPath + "'..");
        return exitFailure;
    }

    const AlgorithmDescriptor& row = algorithmDescriptors[settings.algorithm];
    const uint32_t magic = settings.algorithm == 0 ? fxe0Magic : fxe2Magic;
    std::unique_ptr<Cruncher> engine;
    std::unique_ptr<TokenList> tokens;
    try {
        engine = createCruncher(settings.algorithm, chunksPerRead);
        tokens = std::make_unique<TokenList>(row.tokenCapacity);
    } catch (const std::bad_alloc&) {
        printError("** Error: not enough memory..");
        return exitFailure;
    }

    const bool fxeOutput = settings.fxeOutput && !settings.rawOutput;
    int32_t gxbCheckResult = 0;
    int32_t statedLength = -1;
    if (!settings.rawOutput) {
        gxbCheckResult = checkGxbLength(settings.inputPath, &statedLength);
        if (gxbCheckResult < 0) {
            printError("** Error: failed to check/fix GXB length correctness..");
            return exitFailure;
        }
    }

    freader reader;
    fwriter writer;
    CrunchParameters parameters = parametersFrom(row, &reader, tokens.get());
    engine->start(parameters);

    reader.open(settings.inputPath, openRead);
    writer.open(settings.outputPath, openWrite);
    if (!reader.isOpen()) {
        openFailure(settings.inputPath);
        return exitFailure;
    }
    if (!writer.isOpen()) {
        openFailure(settings.outputPath);
        return exitFailure;
    }

    reader.seek(0, seekFromEnd);
    const int32_t fileLength = reader.tell();
    reader.seek(0, seekFromStart);
    if (fileLength < 0) {
        printError(std::string("** Error: input file '") + settings.inputPath + "' is too large..");
        return exitFailure;
    }
    // A program image longer than its header states is crunched up to its
    // stated length; the file itself is left as it is.
    int32_t inputLength = fileLength;
    LimitedInput statedPart(reader, statedLength);
    if (statedLength >= 0 && statedLength < fileLength) {
        inputLength = statedLength;
        parameters.reader = &statedPart;
    }

    int32_t headerSize = 0;
    int32_t programBytes = 0;
    if (!settings.rawOutput) {
        if (fxeOutput) {
            headerSize = row.writeHeader(writer, settings.title, settings.author, settings.bmpIconPath,
                                         settings.rawIconPath);
            if (headerSize < 0) return exitFailure;
        }
        const int32_t stubSize = row.writeDecruncher(writer);
        if (stubSize < 0) {
            printError("** Error writing file (5)..");
            return exitFailure;
        }
        programBytes = stubSize;
    }

    const int32_t crunchedSize = writeCrunchedData(*engine, parameters, writer, magic, inputLength);
    if (crunchedSize < 0) return exitFailure;
    programBytes += crunchedSize;

    const StubParameters stubParameters{inputLength, crunchedSize, gxbCheckResult, settings.clockFrequency,
                                        settings.clockSetting};
    if (!settings.rawOutput) {
        if (fxeOutput && row.fixHeader(writer, programBytes) < 0) {
            printError("** Error writing file (3)..");
            return exitFailure;
        }
        if (row.finishDecruncher(writer, headerSize, stubParameters) < 0) {
            printError("** Error writing file (4)..");
            return exitFailure;
        }
    }

    // A full disk may show only when the last buffered bytes go out.
    reader.close();
    if (writer.flush() < 0 || writer.state() != 0 || writer.close() < 0) {
        printError("** Error writing file (6)..");
        return exitFailure;
    }
    printLine(summaryLine(programBytes, inputLength));
    return exitSuccess;
}
