#include "driver/crunch_steps.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "container/crunched_file.h"
#include "container/stub_parameters.h"
#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "driver/gxb_check.h"
#include "driver/path_roles.h"
#include "driver/run_failures.h"
#include "driver/summary.h"
#include "driver/whole_input_writer.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/token_list.h"
#include "streams/freader.h"
#include "streams/fwriter.h"
#include "streams/limited_input.h"
#include "streams/open_modes.h"
#include "streams/whole_file_output.h"
#include "streams/whole_file_reader.h"

namespace {

constexpr int32_t chunksPerRead = 16;

// Enough of an input's start to see an FXE header, any stub of ours and the
// crunched data's magic behind it.
constexpr size_t recognitionLength = 1128 + 0x10000 + 8;

class CrunchRun {
public:
    explicit CrunchRun(const CruncherSettings& settings) : settings(settings) {}

    bool run() {
        return checkRequest() && prepareEngine() && checkProgramImage() && openFiles() && measureInput() &&
               writeFront() && writeData() && finishFront() && commit();
    }

private:
    bool fail(RunFailure failure, FailureDetail detail = {}) {
        reportRunFailure(failure, detail);
        return false;
    }

    // The algorithm is one we write; no two roles name one file; the input
    // is neither our own output nor, where a GXB image is due, an FXE file.
    // Inputs that cannot be read are left to the steps that report them.
    bool checkRequest() {
        if (settings.algorithm == 1) return fail(RunFailure::bonusAlgorithm);
        if (settings.algorithm != 0 && settings.algorithm != 2 && settings.algorithm != 3) {
            return fail(RunFailure::unknownAlgorithm);
        }
        row = &algorithmDescriptors[settings.algorithm];
        const std::string clash = findSharedPath({{"input", settings.inputPath},
                                                  {"BMP icon", settings.bmpIconPath},
                                                  {"raw icon", settings.rawIconPath},
                                                  {"output", settings.outputPath}});
        if (!clash.empty()) return fail(RunFailure::sharedPath, textFailure(clash));

        std::vector<uint8_t> start;
        if (!readFileStart(settings.inputPath, recognitionLength, start).empty()) return true;
        if (const auto layout = recogniseCrunched(start.data(), start.size())) {
            return fail(RunFailure::alreadyCrunched, fileFailure(settings.inputPath, 0, formatName(layout->algorithm)));
        }
        if (!settings.rawOutput && hasFxeMagic(start.data(), start.size())) {
            return fail(RunFailure::fxeInput, fileFailure(settings.inputPath));
        }
        return true;
    }

    // FXE0 and FXE2 code chunk by chunk through an engine and a token list;
    // FXE3 codes the whole input at once (driver/whole_input_writer.h).
    bool prepareEngine() {
        if (!wholeInput()) {
            try {
                engine = createCruncher(settings.algorithm, chunksPerRead);
                tokens = std::make_unique<TokenList>(row->tokenCapacity);
            } catch (const std::bad_alloc&) {
                return fail(RunFailure::outOfMemory);
            }
        }
        parameters = parametersFrom(*row, &reader, tokens.get());
        if (engine) engine->start(parameters);
        return true;
    }

    // A GXB image's header states its length; the check finds where a gap
    // between code and data puts the program (gxbCheckResult).
    bool checkProgramImage() {
        if (settings.rawOutput) return true;
        std::string reason;
        gxbCheckResult = checkGxbLength(settings.inputPath, &statedLength, &reason);
        if (gxbCheckResult < 0) return fail(RunFailure::gxbCheck, textFailure(reason));
        return true;
    }

    // The input is opened first: a run that cannot read it creates nothing.
    bool openFiles() {
        if (reader.open(settings.inputPath, openRead) < 0 || !reader.isOpen()) {
            return fail(RunFailure::openInput, fileFailure(settings.inputPath, reader.lastError()));
        }
        output.emplace(settings.outputPath);
        if (!output->open(writer)) {
            return fail(RunFailure::openOutput, fileFailure(settings.outputPath, output->lastError()));
        }
        return true;
    }

    // A program image longer than its header states is crunched up to its
    // stated length; the file itself is left as it is.
    bool measureInput() {
        reader.seek(0, seekFromEnd);
        const int32_t fileLength = reader.tell();
        reader.seek(0, seekFromStart);
        if (fileLength < 0) return fail(RunFailure::inputTooLarge, fileFailure(settings.inputPath));
        inputLength = fileLength;
        if (statedLength >= 0 && statedLength < fileLength) {
            inputLength = statedLength;
            statedPart.emplace(reader, statedLength);
            parameters.reader = &*statedPart;
        }
        return true;
    }

    // The FXE header (its writer reports its own failures) and the stub.
    bool writeFront() {
        if (settings.rawOutput) return true;
        if (fxeOutput()) {
            headerSize =
                row->writeHeader(writer, settings.title, settings.author, settings.bmpIconPath, settings.rawIconPath);
            if (headerSize < 0) return false;
        }
        stubSize = row->writeDecruncher(writer);
        if (stubSize < 0) return fail(RunFailure::stubWrite, outputError(writer.lastError()));
        return true;
    }

    // The data writers print the numbered line (or the out-of-memory line);
    // the reason line names the output when it could not be written, else the
    // input.
    bool writeData() {
        const uint32_t magic = settings.algorithm == 0 ? fxe0Magic : fxe2Magic;
        crunchedSize = wholeInput() ? writeWholeInputCrunchedData(*parameters.reader, writer, inputLength)
                                    : writeCrunchedData(*engine, parameters, writer, magic, inputLength);
        if (crunchedSize < 0) {
            if (writer.state() != 0 || reader.lastError() == 0) {
                return fail(RunFailure::outputWrite, outputError(writer.lastError()));
            }
            return fail(RunFailure::inputRead, fileFailure(settings.inputPath, reader.lastError()));
        }
        return true;
    }

    // The header's size fields and the stub's parameter words.
    bool finishFront() {
        if (settings.rawOutput) return true;
        if (fxeOutput() && row->fixHeader(writer, programBytes()) < 0) {
            return fail(RunFailure::headerFix, outputError(writer.lastError()));
        }
        const StubParameters stubParameters{inputLength, crunchedSize, gxbCheckResult, settings.clockFrequency,
                                            settings.clockSetting};
        if (row->finishDecruncher(writer, headerSize, stubParameters) < 0) {
            return fail(RunFailure::stubFinish, outputError(writer.lastError()));
        }
        return true;
    }

    // A full disk may show only when the last buffered bytes go out; the
    // output takes its final name only after that has succeeded.
    bool commit() {
        reader.close();
        if (!output->commit(writer)) return fail(RunFailure::outputCommit, outputError(output->lastError()));
        printLine(summaryLine(programBytes(), inputLength));
        return true;
    }

    // FXE0 and FXE2 code chunk by chunk; FXE3 codes the whole input at once.
    bool wholeInput() const { return settings.algorithm == 3; }
    bool fxeOutput() const { return settings.fxeOutput && !settings.rawOutput; }
    int32_t programBytes() const { return stubSize + crunchedSize; }  // behind the FXE header
    FailureDetail outputError(int error) const { return fileFailure(settings.outputPath, error); }

    const CruncherSettings& settings;
    const AlgorithmDescriptor* row = nullptr;  // once the algorithm is known
    std::unique_ptr<Cruncher> engine;
    std::unique_ptr<TokenList> tokens;
    int32_t gxbCheckResult = 0;
    int32_t statedLength = -1;
    freader reader;
    std::optional<LimitedInput> statedPart;  // the stated length of a longer image
    fwriter writer;                          // before `output`, which closes it when discarding
    std::optional<WholeFileOutput> output;
    CrunchParameters parameters{};
    int32_t inputLength = 0;
    int32_t headerSize = 0;
    int32_t stubSize = 0;  // 0 for bare crunched data
    int32_t crunchedSize = 0;
};

}  // namespace

int crunchFile(const CruncherSettings& settings) { return CrunchRun(settings).run() ? 0 : 1; }
