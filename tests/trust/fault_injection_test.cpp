// Every failure point of every scenario: a run under strace counts each
// file system call; then each call number in turn fails, with each error
// that the system may give there, and the promise (trust/property_runs.h)
// is checked after every run. The calls of the dynamic loader, before the
// program itself starts, are left out: failing them only stops the
// program from starting. Where a call is made more than 24 times, its
// first 12 and last 8 numbers fail, and 8 spread between them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/run_program.h"
#include "support/shell_runs.h"
#include "trust/property_runs.h"

namespace fs = std::filesystem;

namespace {

const char* const tracedCalls =
    "openat,read,write,fstat,newfstatat,statx,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
    "close,lseek,fchmod,fchmodat,faccessat,faccessat2,copy_file_range,sendfile";

struct CallCounts {
    std::map<std::string, int> total;   // calls of each name in the run
    std::map<std::string, int> loader;  // those made before the program started
};

// Reads an strace log ("pid name(arguments) = result" per line).
CallCounts countCalls(const fs::path& log) {
    std::ifstream in(log);
    std::vector<std::pair<std::string, std::string>> calls;  // name, line
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string pid;
        std::string rest;
        words >> pid;
        std::getline(words, rest);
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        rest = rest.substr(start);
        const size_t open = rest.find('(');
        if (open == std::string::npos || rest[0] == '+' || rest[0] == '-' || rest[0] == '<') continue;
        calls.emplace_back(rest.substr(0, open), rest);
    }
    // The loader's part ends with the close of the last shared library it opened.
    size_t loaderEnd = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].second.find(".so") != std::string::npos) loaderEnd = i + 1;
    }
    while (loaderEnd < calls.size() && calls[loaderEnd - 1].first != "close") ++loaderEnd;
    CallCounts counts;
    for (size_t i = 0; i < calls.size(); ++i) {
        ++counts.total[calls[i].first];
        if (i < loaderEnd) ++counts.loader[calls[i].first];
    }
    return counts;
}

// The call numbers to fail, of `total` calls of which the first `skipped` are the loader's.
std::vector<int> callNumbers(int total, int skipped) {
    std::vector<int> numbers;
    const int first = skipped + 1;
    const int count = total - skipped;
    if (count <= 24) {
        for (int n = first; n <= total; ++n) numbers.push_back(n);
        return numbers;
    }
    for (int n = first; n < first + 12; ++n) numbers.push_back(n);
    for (int i = 1; i <= 8; ++i) numbers.push_back(first + 12 + (count - 20) * i / 9);
    for (int n = total - 7; n <= total; ++n) numbers.push_back(n);
    return numbers;
}

std::vector<const char*> errorsFor(const std::string& call) {
    std::vector<const char*> errors = {"EIO", "ENOSPC", "EPERM"};
    if (call.find("rename") != std::string::npos || call.find("link") == 0 || call == "linkat") {
        errors.push_back("EXDEV");
    }
    return errors;
}

TEST(FaultInjection, EveryFailingCallKeepsThePromise) {
    if (programsRunUnderWine() || !straceWorks()) GTEST_SKIP() << "needs strace";
    const auto started = std::chrono::steady_clock::now();
    int runs = 0;
    for (const Scenario& scenario : allScenarios()) {
        SCOPED_TRACE(scenario.name);
        ScratchDir scratch;
        const std::map<std::string, Bytes> reference = referenceOutputs(scenario, scratch.path().string());
        ASSERT_EQ(reference.size(), scenario.outputs.size()) << "an undisturbed run fails";
        const std::string folder = (scratch.path() / "run").string();

        std::vector<std::string> counting = straceCommand(tracedCalls, "", (scratch.path() / "calls.log").string());
        counting.push_back(scenario.program);
        counting.insert(counting.end(), scenario.arguments.begin(), scenario.arguments.end());
        prepareFolder(scenario, folder);
        ASSERT_EQ(runInFolder(counting, folder).status, 0);
        const CallCounts counts = countCalls(scratch.path() / "calls.log");

        for (const auto& [call, total] : counts.total) {
            const int skipped = counts.loader.count(call) != 0 ? counts.loader.at(call) : 0;
            for (const int number : callNumbers(total, skipped)) {
                for (const char* error : errorsFor(call)) {
                    std::vector<std::string> argv =
                        straceCommand(call, call + ":error=" + error + ":when=" + std::to_string(number));
                    argv.push_back(scenario.program);
                    argv.insert(argv.end(), scenario.arguments.begin(), scenario.arguments.end());
                    prepareFolder(scenario, folder);
                    const RunEnd end = runInFolder(argv, folder);
                    ++runs;
                    const std::string broken = promiseBroken(scenario, reference, folder, end);
                    EXPECT_EQ(broken, "") << call << " number " << number << " failing with " << error << ", status "
                                          << end.status << ":\n"
                                          << end.messages;
                }
            }
        }
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d runs with a failing call in %lld s\n", runs, static_cast<long long>(seconds));
}

}  // namespace
