#include "driver/cruncher_run.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "container/crunched_file.h"
#include "container/stub_parameters.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "driver/gxb_check.h"
#include "driver/inspect_modes.h"
#include "driver/path_roles.h"
#include "driver/summary.h"
#include "driver/whole_input_writer.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/token_list.h"
#include "streams/freader.h"
#include "streams/fwriter.h"
#include "streams/limited_input.h"
#include "streams/open_failure_reason.h"
#include "streams/open_modes.h"
#include "streams/whole_file_output.h"
#include "streams/whole_file_reader.h"

namespace {

constexpr int exitSuccess = 0;
constexpr int exitFailure = 1;
constexpr int32_t chunksPerRead = 16;

// Enough of an input's start to see an FXE header, any stub of ours and the
// crunched data's magic behind it.
constexpr size_t recognitionLength = 1128 + 0x10000 + 8;

void openFailure(const char* path) { printError(std::string("** Error: failed to open file '") + path + "'.."); }

void reasonLine(const char* what, const char* path, int error) {
    printError(std::string("** Error: cannot ") + what + " '" + path + "': " + systemErrorText(error));
}

// Refuses a run whose files clash: any two roles naming the same file.
bool rolesAreDistinct(const CruncherSettings& settings) {
    const std::string clash = findSharedPath({{"input", settings.inputPath},
                                              {"BMP icon", settings.bmpIconPath},
                                              {"raw icon", settings.rawIconPath},
                                              {"output", settings.outputPath}});
    if (clash.empty()) return true;
    printError(clash);
    return false;
}

// Refuses an input that pressling wrote already, and an FXE file of another
// origin where a GXB image is due. Inputs that cannot be read are left to
// the steps that report them.
bool inputIsCrunchable(const CruncherSettings& settings) {
    std::vector<uint8_t> start;
    if (!readFileStart(settings.inputPath, recognitionLength, start).empty()) return true;
    if (const auto layout = recogniseCrunched(start.data(), start.size())) {
        printError(std::string("** Error: '") + settings.inputPath + "' is already crunched (" +
                   formatName(layout->algorithm) + ")..");
        return false;
    }
    if (!settings.rawOutput && hasFxeMagic(start.data(), start.size())) {
        printError(std::string("** Error: '") + settings.inputPath +
                   "' is an FXE file, not a GXB program image..");
        return false;
    }
    return true;
}

// The failure line after "** Error writing file (n)..": the output could not
// be written, or else the input could not be read.
void writeFailureReason(const CruncherSettings& settings, fwriter& writer, freader& reader) {
    if (writer.state() != 0 || reader.lastError() == 0) {
        reasonLine("write", settings.outputPath, writer.lastError());
    } else {
        reasonLine("read", settings.inputPath, reader.lastError());
    }
}

int crunch(const CruncherSettings& settings) {
    if (settings.algorithm == 1) {
        printError("Sorry.. No bonus!");
        return exitFailure;
    }
    if (settings.algorithm != 0 && settings.algorithm != 2 && settings.algorithm != 3) {
        printError("** Error: unknown compression algorithm..");
        return exitFailure;
    }
    if (!rolesAreDistinct(settings) || !inputIsCrunchable(settings)) return exitFailure;

    // FXE0 and FXE2 code chunk by chunk through an engine and a token list;
    // FXE3 codes the whole input at once (driver/whole_input_writer.h).
    const bool wholeInput = settings.algorithm == 3;
    const AlgorithmDescriptor& row = algorithmDescriptors[settings.algorithm];
    const uint32_t magic = settings.algorithm == 0 ? fxe0Magic : fxe2Magic;
    std::unique_ptr<Cruncher> engine;
    std::unique_ptr<TokenList> tokens;
    if (!wholeInput) {
        try {
            engine = createCruncher(settings.algorithm, chunksPerRead);
            tokens = std::make_unique<TokenList>(row.tokenCapacity);
        } catch (const std::bad_alloc&) {
            printError("** Error: not enough memory..");
            return exitFailure;
        }
    }

    const bool fxeOutput = settings.fxeOutput && !settings.rawOutput;
    int32_t gxbCheckResult = 0;
    int32_t statedLength = -1;
    if (!settings.rawOutput) {
        std::string reason;
        gxbCheckResult = checkGxbLength(settings.inputPath, &statedLength, &reason);
        if (gxbCheckResult < 0) {
            printError("** Error: failed to check/fix GXB length correctness..");
            if (!reason.empty()) printError(reason);
            return exitFailure;
        }
    }

    freader reader;
    fwriter writer;  // declared before `output`, which closes it when discarding
    CrunchParameters parameters = parametersFrom(row, &reader, tokens.get());
    if (engine) engine->start(parameters);

    // The input is opened first: a run that cannot read it creates nothing.
    if (reader.open(settings.inputPath, openRead) < 0 || !reader.isOpen()) {
        openFailure(settings.inputPath);
        reasonLine("open", settings.inputPath, reader.lastError());
        return exitFailure;
    }
    WholeFileOutput output(settings.outputPath);
    if (!output.open(writer)) {
        openFailure(settings.outputPath);
        reasonLine("open", settings.outputPath, output.lastError());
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
            reasonLine("write", settings.outputPath, writer.lastError());
            return exitFailure;
        }
        programBytes = stubSize;
    }

    const int32_t crunchedSize =
        wholeInput ? writeWholeInputCrunchedData(*parameters.reader, writer, inputLength)
                   : writeCrunchedData(*engine, parameters, writer, magic, inputLength);
    if (crunchedSize < 0) {
        writeFailureReason(settings, writer, reader);
        return exitFailure;
    }
    programBytes += crunchedSize;

    const StubParameters stubParameters{inputLength, crunchedSize, gxbCheckResult, settings.clockFrequency,
                                        settings.clockSetting};
    if (!settings.rawOutput) {
        if (fxeOutput && row.fixHeader(writer, programBytes) < 0) {
            printError("** Error writing file (3)..");
            reasonLine("write", settings.outputPath, writer.lastError());
            return exitFailure;
        }
        if (row.finishDecruncher(writer, headerSize, stubParameters) < 0) {
            printError("** Error writing file (4)..");
            reasonLine("write", settings.outputPath, writer.lastError());
            return exitFailure;
        }
    }

    // A full disk may show only when the last buffered bytes go out; the
    // output takes its final name only after that has succeeded.
    reader.close();
    if (!output.commit(writer)) {
        printError("** Error writing file (6)..");
        reasonLine("write", settings.outputPath, output.lastError());
        return exitFailure;
    }
    printLine(summaryLine(programBytes, inputLength));
    return exitSuccess;
}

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
    switch (settings.mode) {
        case RunMode::test: return runTestMode(settings.files, settings.fileCount);
        case RunMode::list: return runListMode(settings.files, settings.fileCount);
        case RunMode::unpack: return runUnpackMode(settings.inputPath, settings.outputPath);
        case RunMode::crunch: break;
    }
    return crunch(settings);
}
