/*
 * Describes every command-line run whose file handling is checked, together with the tools to run
 * and judge it. allScenarios lists each run with its inputs, any older outputs already in place
 * and the outputs it should write. referenceOutputs runs a scenario undisturbed to learn the
 * expected bytes. runInFolder starts a run, optionally signalling it, and promiseBroken then
 * inspects the folder. prepareFolder wipes and refills the folder, so it must come before every
 * run.
 */
#include "trust/property_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/fwtool/romsplice_runs.h"
#include "support/run_program.h"
#include "support/test_programs.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives empty text rather than an error.
std::string textOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first child of `pid`, or 0 while it has none.
pid_t firstChildOf(pid_t pid) {
    // The Linux children file lists child ids separated by spaces; when it is empty or missing,
    // extraction fails and 0 is returned.
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

}  // namespace

// Yields 14 scenarios: three crunch modes and unpack, each with and without an older output, plus
// four split cases and two link cases.
std::vector<Scenario> allScenarios() {
    const std::string pressling = programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY);
    const std::string romsplice = romsplicePath();
    const Bytes program = smallProgram(6000);
    const Bytes older = {'o', 'l', 'd', 'e', 'r'};
    std::vector<Scenario> scenarios;

    struct Crunch {
        const char* name;
        std::vector<std::string> options;
        const char* output;
    };
    for (const Crunch& crunch : {Crunch{"FXE", {}, "out.fxe"}, Crunch{"GXB", {"-g"}, "out.gxb"},
                                 Crunch{"bare", {"-d", "-A", "3"}, "out.fxp"}}) {
        for (const bool withOlder : {true, false}) {
            Scenario scenario;
            scenario.name = std::string("pressling ") + crunch.name + (withOlder ? ", older output" : ", no output");
            scenario.program = pressling;
            scenario.arguments = crunch.options;
            scenario.arguments.push_back("in.gxb");
            scenario.arguments.push_back(crunch.output);
            scenario.inputs["in.gxb"] = program;
            // An older output in place must come through any failed run with its bytes unchanged.
            if (withOlder) scenario.older[crunch.output] = older;
            scenario.outputs = {crunch.output};
            scenario.successWord = "Crunched";
            scenarios.push_back(scenario);
        }
    }
    for (const bool withOlder : {true, false}) {
        Scenario scenario;
        scenario.name = std::string("pressling -u") + (withOlder ? ", older output" : ", no output");
        scenario.program = pressling;
        scenario.arguments = {"-u", "in.fxe", "back.gxb"};
        // Starts empty and is filled below, once a crunch has produced it.
        scenario.inputs["in.fxe"] = {};  // filled below from a crunch
        if (withOlder) scenario.older["back.gxb"] = older;
        scenario.outputs = {"back.gxb"};
        scenario.successWord = "Unpacked";
        scenarios.push_back(scenario);
    }

    const Bytes image = makeImage(randomBytes(biosBytes, 91), randomBytes(3000, 92));
    struct Split {
        const char* name;
        bool olderBios;
        bool olderMenu;
    };
    for (const Split& split : {Split{"both older outputs", true, true}, Split{"an older bios", true, false},
                               Split{"an older menu", false, true}, Split{"no older outputs", false, false}}) {
        Scenario scenario;
        scenario.name = std::string("romsplice split, ") + split.name;
        scenario.program = romsplice;
        scenario.arguments = {"-s", "fw.bin", "-b", "bios.bin", "-m", "menu.gxb"};
        scenario.inputs["fw.bin"] = image;
        if (split.olderBios) scenario.older["bios.bin"] = older;
        if (split.olderMenu) scenario.older["menu.gxb"] = Bytes{'m', 'e', 'n', 'u'};
        scenario.outputs = {"bios.bin", "menu.gxb"};
        scenario.successWord = "saved";
        scenarios.push_back(scenario);
    }
    for (const bool withOlder : {true, false}) {
        Scenario scenario;
        scenario.name = std::string("romsplice link") + (withOlder ? ", older image" : ", no image");
        scenario.program = romsplice;
        scenario.arguments = {"-l", "new.bin", "-b", "bios.bin", "-m", "menu.gxb"};
        scenario.inputs["bios.bin"] = randomBytes(biosBytes, 93);
        scenario.inputs["menu.gxb"] = randomBytes(3000, 94);
        if (withOlder) scenario.older["new.bin"] = older;
        scenario.outputs = {"new.bin"};
        scenario.successWord = "saved";
        scenarios.push_back(scenario);
    }

    // The unpack scenarios read what pressling writes.
    ScratchDir scratch;
    writeFile(scratch.file("in.gxb"), program);
    // Crunches with no options; if this run fails, the unpack scenarios keep an empty input.
    const ProgramRun crunched = runProgram(pressling, {"in.gxb", "in.fxe"}, scratch.path().string());
    const Bytes crunchedFile = crunched.status == 0 ? readFile(scratch.file("in.fxe")) : Bytes{};
    for (Scenario& scenario : scenarios) {
        if (scenario.inputs.count("in.fxe") != 0) scenario.inputs["in.fxe"] = crunchedFile;
    }
    return scenarios;
}

RunEnd runInFolder(const std::vector<std::string>& argv, const std::string& folder, long signalAfterMicroseconds,
                   int signalNumber, int signalTarget) {
    // Output is captured in the folder's parent, so the capture files never show up among the
    // names promiseBroken checks.
    const fs::path out = fs::path(folder).parent_path() / "run-output.txt";
    const fs::path err = fs::path(folder).parent_path() / "run-errors.txt";
    // No words of an earlier run stay in the files when this one ends early.
    std::error_code ignored;
    fs::remove(out, ignored);
    fs::remove(err, ignored);
    std::vector<char*> arguments;
    for (const std::string& word : argv) arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The run starts with the default dispositions, whatever the test's.
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(number, SIG_DFL);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child exits with 126 when its setup fails and 127 when execv fails.
        if (input < 0 || output < 0 || errors < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(input, 0);
        dup2(output, 1);
        dup2(errors, 2);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    RunEnd end;
    // When fork fails, the RunEnd is returned as default-constructed.
    if (child < 0) return end;
    // A negative delay sends no signal at all.
    if (signalAfterMicroseconds >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(signalAfterMicroseconds));
        pid_t target = child;
        // With signalTarget 1, the signal goes to the child's first child, such as the program
        // strace started. That child is polled every 100 µs, up to 2000 times. If the direct child
        // ends before any grandchild appears, its end is returned and no signal is sent.
        if (signalTarget == 1) {
            target = 0;
            for (int wait = 0; wait < 2000 && target == 0; ++wait) {
                target = firstChildOf(child);
                int status = 0;
                if (target == 0 && waitpid(child, &status, WNOHANG) == child) {
                    // A killed process reports 128 plus the signal number, so SIGTERM (15) gives
                    // 143.
                    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                    end.messages = textOf(out) + textOf(err);
                    return end;
                }
                if (target == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        // The target stays 0 when no grandchild appeared in time, and then nothing is signalled.
        if (target > 0) kill(target, signalNumber);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.messages = textOf(out) + textOf(err);
    return end;
}

// -f follows the children of the traced program. The inject rule, for example
// read:error=EIO:when=5, is added only when injection is not empty.
std::vector<std::string> straceCommand(const std::string& traced, const std::string& injection,
                                       const std::string& log) {
    std::vector<std::string> command = {"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-o", log, "-e",
                                        "trace=" + traced};
    if (!injection.empty()) {
        command.push_back("-e");
        command.push_back("inject=" + injection);
    }
    return command;
}

// Inputs are written before older files, so a name present in both ends up with the older bytes.
void prepareFolder(const Scenario& scenario, const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : scenario.inputs) writeFile(fs::path(folder) / name, bytes);
    for (const auto& [name, bytes] : scenario.older) writeFile(fs::path(folder) / name, bytes);
}

// Returns an empty map when the undisturbed run exits nonzero; callers compare sizes to notice
// this.
std::map<std::string, Bytes> referenceOutputs(const Scenario& scenario, const std::string& scratch) {
    const std::string folder = (fs::path(scratch) / "reference").string();
    prepareFolder(scenario, folder);
    std::vector<std::string> argv = {scenario.program};
    argv.insert(argv.end(), scenario.arguments.begin(), scenario.arguments.end());
    const RunEnd end = runInFolder(argv, folder);
    std::map<std::string, Bytes> reference;
    if (end.status != 0) return reference;
    for (const std::string& name : scenario.outputs) reference[name] = readFile(fs::path(folder) / name);
    return reference;
}

// Returns "" when the promise holds, otherwise a description of the first breach. The checks run
// in order: stray files, then changed inputs, then the state of each output, then whether the exit
// status agrees with what was written.
std::string promiseBroken(const Scenario& scenario, const std::map<std::string, Bytes>& reference,
                          const std::string& folder, const RunEnd& end) {
    // Nothing but the inputs and the outputs: no temporary, no backup.
    std::set<std::string> expected;
    for (const auto& entry : scenario.inputs) expected.insert(entry.first);
    for (const auto& entry : scenario.older) expected.insert(entry.first);
    std::set<std::string> found;
    // Only top-level names are listed; the iteration does not recurse.
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    for (const std::string& name : found) {
        const bool output = std::find(scenario.outputs.begin(), scenario.outputs.end(), name) != scenario.outputs.end();
        if (expected.count(name) == 0 && !output) return "a file is left: " + name;
    }
    for (const auto& [name, bytes] : scenario.inputs) {
        if (!fs::exists(fs::path(folder) / name) || readFile(fs::path(folder) / name) != bytes) {
            return "the input " + name + " changed";
        }
    }

    // Each output is new (complete and correct), old (as before the run),
    // or something else.
    int newOutputs = 0;
    int oldOutputs = 0;
    for (const std::string& name : scenario.outputs) {
        const fs::path path = fs::path(folder) / name;
        const bool present = fs::exists(path);
        const Bytes now = present ? readFile(path) : Bytes{};
        const auto older = scenario.older.find(name);
        // Without an older file, "as before" means absent; with one, it means present with the
        // older bytes.
        const bool asBefore = older == scenario.older.end() ? !present : present && now == older->second;
        // An output matching the reference counts as new even if it also equals the older bytes;
        // reference.at throws when the reference lacks this output.
        if (present && now == reference.at(name)) {
            ++newOutputs;
        } else if (asBefore) {
            ++oldOutputs;
        } else {
            return "the output " + name + " is neither its older file nor the new one";
        }
    }
    const int outputCount = static_cast<int>(scenario.outputs.size());
    if (end.status == 0) {
        return newOutputs == outputCount ? "" : "status 0, but an output was not written";
    }
    // Every output saved but a nonzero status is accepted only after a signal, or when the
    // messages give one of the two stated reasons.
    if (newOutputs == outputCount) {
        // Saved, then ended: only when the run says why it ends after that.
        const bool said = end.messages.find("cannot write standard output") != std::string::npos ||
                          end.messages.find("saved before the run was interrupted") != std::string::npos;
        if (end.signal != 0 || said) return "";
        return "status " + std::to_string(end.status) + " after every output was saved, without saying so";
    }
    // A mix of new and old outputs breaks the promise; for example, a split that wrote bios.bin
    // but left menu.gxb as it was.
    if (oldOutputs != outputCount) return "some outputs are new and some old";
    // A run that left every output as before must not print its success word.
    if (end.messages.find(scenario.successWord) != std::string::npos) {
        return "the run claims '" + scenario.successWord + "' but left the outputs as they were";
    }
    return "";
}
