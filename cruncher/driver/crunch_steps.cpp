#include "driver/crunch_steps.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "common/interrupt_cleanup.h"
#include "common/standard_output.h"
#include "container/crunched_file.h"
#include "container/size_limit.h"
#include "container/stub_parameters.h"
#include "driver/console.h"
#include "driver/crunched_data_writer.h"
#include "driver/gxb_check.h"
#include "driver/path_roles.h"
#include "driver/run_failures.h"
#include "driver/self_check.h"
#include "driver/summary.h"
#include "driver/whole_input_writer.h"
#include "engines/algorithm_descriptor.h"
#include "engines/cruncher_factory.h"
#include "engines/token_list.h"
#include "streams/byte_array_input.h"
#include "streams/freader.h"
#include "streams/fwriter.h"
#include "streams/input_file.h"
#include "streams/open_failure_reason.h"
#include "streams/open_modes.h"
#include "streams/recording_output.h"
#include "streams/whole_file_output.h"

namespace {

constexpr int32_t chunksPerRead = 16;

int32_t flippedByteForTests = -1;

class CrunchRun {
public:
    explicit CrunchRun(const CruncherSettings& settings) : settings(settings) {}

    bool run() {
        try {
            return checkRequest() && loadInput() && recogniseInput() && prepareEngine() && checkProgramImage() &&
                   openFiles() && measureInput() && writeFront() && encodeWholeInput() && writeData() &&
                   finishFront() && selfCheck() && commit();
        } catch (const std::bad_alloc&) {
            return fail(RunFailure::outOfMemory);
        }
    }

private:
    bool fail(RunFailure failure, FailureDetail detail = {}) {
        reportRunFailure(failure, detail);
        return false;
    }

    // The algorithm is one we write; no two roles name one file; FXE and GXB
    // output, whose header is finished after the data, cannot go into a pipe.
    bool checkRequest() {
        if (settings.algorithm != 0 && settings.algorithm != 2 && settings.algorithm != 3) {
            reportRunFailure(settings.algorithm == 1 ? RunFailure::bonusAlgorithm : RunFailure::unknownAlgorithm);
            printError(std::string("pressling: -A ") + (settings.algorithmText ? settings.algorithmText : "") +
                       ": choose 0 (FXE0), 2 (FXE2) or 3 (FXE3)");
            return false;
        }
        row = &algorithmDescriptors[settings.algorithm];
        const std::string clash = findSharedPath({{"input", settings.inputPath},
                                                  {"BMP icon", settings.bmpIconPath},
                                                  {"raw icon", settings.rawIconPath},
                                                  {"output", settings.outputPath}});
        if (!clash.empty()) return fail(RunFailure::sharedPath, textFailure(clash));
        if (!settings.rawOutput && common::isPipe(settings.outputPath)) return fail(RunFailure::pipeOutput);
        if (!settings.rawOutput && std::string(settings.outputPath) == "-") return fail(RunFailure::dashOutput);
        return true;
    }

    // The input is read whole, once (streams/input_file.h): every later step
    // sees the same bytes. An input that cannot be opened is reported where
    // the run has always reported it (the GXB check, or the opening of the
    // files for bare output), so that nothing is created meanwhile.
    bool loadInput() {
        load = readInputFile(settings.inputPath, largestProgramSize, input);
        switch (load.result) {
            case InputLoadResult::loaded:
            case InputLoadResult::openFailed: return true;
            case InputLoadResult::tooLarge: return fail(RunFailure::inputTooLarge, fileFailure(settings.inputPath));
            case InputLoadResult::readFailed:
                return fail(RunFailure::inputRead, fileFailure(settings.inputPath, load.error));
            case InputLoadResult::changed:
                return fail(RunFailure::inputChanged,
                            fileFailure(settings.inputPath, 0,
                                        std::to_string(input.size()) + " of " + std::to_string(load.expected)));
        }
        return true;
    }

    // The input is neither our own output nor, where a GXB image is due, an
    // FXE file.
    bool recogniseInput() {
        if (!loaded()) return true;
        if (const auto layout = recogniseCrunched(input.data(), input.size())) {
            return fail(RunFailure::alreadyCrunched, fileFailure(settings.inputPath, 0, formatName(layout->algorithm)));
        }
        if (!settings.rawOutput && hasFxeMagic(input.data(), input.size())) {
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
        parameters = parametersFrom(*row, nullptr, tokens.get());
        return true;
    }

    // A GXB image's header states its length; the check finds where a gap
    // between code and data puts the program (gxbCheckResult).
    bool checkProgramImage() {
        if (settings.rawOutput) return true;
        std::string reason;
        if (!loaded()) {
            // The check of the file itself says why it cannot be opened.
            checkGxbLength(settings.inputPath, nullptr, &reason);
            if (reason.empty()) {
                reason =
                    std::string("** Error: cannot open '") + settings.inputPath + "': " + systemErrorText(load.error);
            }
            return fail(RunFailure::gxbCheck, textFailure(reason));
        }
        gxbCheckResult = checkGxbImage(input.data(), input.size(), settings.inputPath, &statedLength, &reason);
        if (gxbCheckResult < 0) return fail(RunFailure::gxbCheck, textFailure(reason));
        return true;
    }

    // The input is checked first: a run that cannot read it creates nothing.
    bool openFiles() {
        if (!loaded()) {
            freader reader;  // its own line on a failed open is part of the run's output
            reader.open(settings.inputPath, openRead);
            return fail(RunFailure::openInput, fileFailure(settings.inputPath, load.error));
        }
        output.emplace(settings.outputPath);
        if (!output->open(writer)) {
            return fail(RunFailure::openOutput, fileFailure(settings.outputPath, output->lastError()));
        }
        // The FXE header is finished by seeking back: on the standard output
        // (written at its own offset, perhaps appending) the whole file is
        // held until it is complete. An FXE3 run holds its front while it
        // encodes, so that no file exists meanwhile.
        heldToTheEnd = !settings.rawOutput && isStandardOutputName(settings.outputPath);
        if (heldToTheEnd || wholeInput()) recorder.hold();
        return true;
    }

    // A program image longer than its header states is crunched up to its
    // stated length; the file itself is left as it is.
    bool measureInput() {
        inputLength = static_cast<int32_t>(input.size());
        if (statedLength >= 0 && statedLength < inputLength) inputLength = statedLength;
        source.emplace(input.data(), static_cast<size_t>(inputLength));
        parameters.reader = &*source;
        if (engine) engine->start(parameters);
        return true;
    }

    // The FXE header (its writer reports its own failures) and the stub.
    bool writeFront() {
        if (settings.rawOutput) return true;
        if (fxeOutput()) {
            headerSize =
                row->writeHeader(recorder, settings.title, settings.author, settings.bmpIconPath, settings.rawIconPath);
            if (headerSize < 0) return false;
        }
        stubSize = row->writeDecruncher(recorder);
        if (stubSize < 0) return fail(RunFailure::stubWrite, outputError(writer.lastError()));
        return true;
    }

    // FXE3 encodes the whole input before anything of the file is written:
    // then its front goes out.
    bool encodeWholeInput() {
        if (!wholeInput()) return true;
        if (!::encodeWholeInput(*parameters.reader, inputLength, wholeStream)) return false;
        if (!heldToTheEnd && recorder.release() < 0) {
            return fail(RunFailure::stubWrite, outputError(writer.lastError()));
        }
        return true;
    }

    // The data writers print the numbered line (or the out-of-memory line);
    // a reason line follows only when the output could not be written.
    bool writeData() {
        const uint32_t magic = settings.algorithm == 0 ? fxe0Magic : fxe2Magic;
        crunchedSize = wholeInput() ? writeWholeInputCrunchedData(wholeStream, recorder, inputLength)
                                    : writeCrunchedData(*engine, parameters, recorder, magic, inputLength);
        if (crunchedSize < 0) {
            if (writer.state() != 0) return fail(RunFailure::outputWrite, outputError(writer.lastError()));
            return false;
        }
        if (flippedByteForTests >= 0 && flippedByteForTests < crunchedSize) {
            const int32_t at = headerSize + stubSize + flippedByteForTests;
            const uint8_t flipped = static_cast<uint8_t>(recorder.bytes()[static_cast<size_t>(at)] ^ 0x10);
            recorder.seek(at, seekFromStart);
            recorder.write(&flipped, 1);
            recorder.seek(0, seekFromEnd);
        }
        return true;
    }

    // The header's size fields and the stub's parameter words.
    bool finishFront() {
        if (settings.rawOutput) return true;
        if (fxeOutput() && row->fixHeader(recorder, programBytes()) < 0) {
            return fail(RunFailure::headerFix, outputError(writer.lastError()));
        }
        const StubParameters stubParameters{inputLength, crunchedSize, gxbCheckResult, settings.clockFrequency,
                                            settings.clockSetting};
        if (row->finishDecruncher(recorder, headerSize, stubParameters) < 0) {
            return fail(RunFailure::stubFinish, outputError(writer.lastError()));
        }
        return true;
    }

    // Before the output takes its final name, the crunched data just written
    // is unpacked in memory by the host decoders and compared with the bytes
    // that were crunched: an encoder fault becomes a clear error instead of
    // a broken file.
    bool selfCheck() {
        const std::vector<uint8_t>& written = recorder.bytes();
        const size_t start = static_cast<size_t>(headerSize) + static_cast<size_t>(stubSize);
        const size_t size = static_cast<size_t>(crunchedSize);
        std::string fault;
        if (written.size() < start + size) {
            fault = "the crunched data is incomplete";
        } else {
            fault = unpacksTo(written.data() + start, size, input.data(), static_cast<size_t>(inputLength));
        }
        if (fault.empty()) return true;
        return fail(RunFailure::selfCheck, fileFailure(settings.outputPath, 0, fault));
    }

    // A full disk may show only when the last buffered bytes go out; the
    // output takes its final name only after that has succeeded.
    // An interrupt meanwhile waits until the output is saved and said to be.
    bool commit() {
        common::InterruptShield shield;
        if (recorder.release() < 0) return fail(RunFailure::outputCommit, outputError(writer.lastError()));
        const bool committed = output->commit(writer);
        for (const std::string& warning : output->takeWarnings()) printError("++ Warning - " + warning);
        if (!committed) return fail(RunFailure::outputCommit, outputError(output->lastError()));
        printNotice(summaryLine(programBytes(), inputLength));
        if (common::interruptPending()) {
            printError(std::string("pressling: '") + settings.outputPath +
                       "' was saved before the run was interrupted");
        }
        return true;
    }

    // FXE0 and FXE2 code chunk by chunk; FXE3 codes the whole input at once.
    bool wholeInput() const { return settings.algorithm == 3; }
    bool fxeOutput() const { return settings.fxeOutput && !settings.rawOutput; }
    bool loaded() const { return load.result == InputLoadResult::loaded; }
    int32_t programBytes() const { return stubSize + crunchedSize; }  // behind the FXE header
    FailureDetail outputError(int error) const { return fileFailure(settings.outputPath, error); }

    const CruncherSettings& settings;
    const AlgorithmDescriptor* row = nullptr;  // once the algorithm is known
    std::unique_ptr<Cruncher> engine;
    std::unique_ptr<TokenList> tokens;
    int32_t gxbCheckResult = 0;
    int32_t statedLength = -1;
    std::vector<uint8_t> input;  // the whole input file
    InputLoad load;
    std::optional<ByteArrayInput> source;  // the bytes to crunch: the stated length of a longer image
    fwriter writer;                        // before `output`, which takes its stream back when discarding
    RecordingOutput recorder{writer};      // every write goes through it, for the self-check
    std::optional<WholeFileOutput> output;
    bool heldToTheEnd = false;         // FXE or GXB output to the standard output: written at the commit
    std::vector<uint8_t> wholeStream;  // FXE3: the encoded stream
    CrunchParameters parameters{};
    int32_t inputLength = 0;
    int32_t headerSize = 0;
    int32_t stubSize = 0;  // 0 for bare crunched data
    int32_t crunchedSize = 0;
};

}  // namespace

int crunchFile(const CruncherSettings& settings) { return CrunchRun(settings).run() ? 0 : 1; }

void flipCrunchedByteForTests(int32_t offset) { flippedByteForTests = offset; }
