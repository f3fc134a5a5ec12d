// Signals as a property: SIGINT, SIGTERM, SIGHUP and SIGPIPE, each at 50
// moments spread over a long run of each program, and the promise
// (trust/property_runs.h) checked after every run. pressling crunches the
// largest sample program with an older output in place; romsplice splits
// an image under strace, which slows each of its file system calls by 5 ms
// so that the moments fall between all of them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "support/fwtool/romsplice_runs.h"
#include "support/run_program.h"
#include "support/shell_runs.h"
#include "support/test_files.h"
#include "trust/property_runs.h"

namespace fs = std::filesystem;

namespace {

constexpr int momentsPerSignal = 50;

struct SignalCase {
    Scenario scenario;
    std::vector<std::string> prefix;  // strace and its options, or nothing
};

void checkSignals(const SignalCase& signalCase) {
    const Scenario& scenario = signalCase.scenario;
    SCOPED_TRACE(scenario.name);
    ScratchDir scratch;
    const std::map<std::string, Bytes> reference = referenceOutputs(scenario, scratch.path().string());
    ASSERT_EQ(reference.size(), scenario.outputs.size()) << "an undisturbed run fails";
    const std::string folder = (scratch.path() / "run").string();
    std::vector<std::string> argv = signalCase.prefix;
    argv.push_back(scenario.program);
    argv.insert(argv.end(), scenario.arguments.begin(), scenario.arguments.end());

    // The undisturbed run's length, on which the moments are spread.
    prepareFolder(scenario, folder);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runInFolder(argv, folder).status, 0);
    const long length =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    const int target = signalCase.prefix.empty() ? 0 : 1;

    int interrupted = 0;
    int completed = 0;
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        for (int moment = 0; moment < momentsPerSignal; ++moment) {
            const long after = length * moment / (momentsPerSignal - 5);  // a few after the end too
            prepareFolder(scenario, folder);
            const RunEnd end = runInFolder(argv, folder, after, number, target);
            (end.status == 0 ? completed : interrupted)++;
            EXPECT_EQ(promiseBroken(scenario, reference, folder, end), "")
                << "signal " << number << " after " << after << " us, status " << end.status << ":\n"
                << end.messages;
        }
    }
    std::printf("%s: %d runs ended by the signal, %d completed first (a run takes %ld us)\n", scenario.name.c_str(),
                interrupted, completed, length);
}

TEST(SignalProperty, PresslingKeepsThePromiseWhateverTheMoment) {
    if (programsRunUnderWine()) GTEST_SKIP() << "POSIX signals";
    SignalCase signalCase;
    Scenario& scenario = signalCase.scenario;
    scenario.name = "pressling crunch";
    scenario.program = programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY);
    scenario.arguments = {"in.gxb", "out.fxe"};
    scenario.inputs["in.gxb"] = dataFile("newlib-cxx-arm.gxb");
    scenario.older["out.fxe"] = Bytes{'o', 'l', 'd'};
    scenario.outputs = {"out.fxe"};
    scenario.successWord = "Crunched";
    checkSignals(signalCase);
}

TEST(SignalProperty, RomspliceKeepsThePromiseWhateverTheMoment) {
    if (programsRunUnderWine() || !straceWorks()) GTEST_SKIP() << "needs strace to slow the run down";
    SignalCase signalCase;
    const char* calls = "openat,write,fsync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,close";
    signalCase.prefix = straceCommand(calls, std::string(calls) + ":delay_exit=5000");
    Scenario& scenario = signalCase.scenario;
    scenario.name = "romsplice split";
    scenario.program = romsplicePath();
    scenario.arguments = {"-s", "fw.bin", "-b", "bios.bin", "-m", "menu.gxb"};
    scenario.inputs["fw.bin"] = makeImage(randomBytes(biosBytes, 95), randomBytes(200000, 96));
    scenario.older["bios.bin"] = Bytes{'o', 'l', 'd'};
    scenario.older["menu.gxb"] = Bytes{'m', 'e', 'n', 'u'};
    scenario.outputs = {"bios.bin", "menu.gxb"};
    scenario.successWord = "saved";
    checkSignals(signalCase);
}

}  // namespace
