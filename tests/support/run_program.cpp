#include "support/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/test_files.h"

namespace {

std::string withUnixLineEnds(std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
    return text;
}

// How long a program of the project may run before a test gives up on it: a
// hang then fails its test instead of stalling the whole suite.
constexpr auto programTimeLimit = std::chrono::seconds(300);

// Waits for `child` until the time limit; kills it after that. Returns false
// when the child had to be killed.
bool waitWithLimit(pid_t child, int& waitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + programTimeLimit;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        const pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &waitStatus, 0);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

// Wine draws a Windows program's console output on a terminal with escape
// sequences: the cursor hidden and shown around each character, a space as
// "erase to the end of the line, one column on". Back to the plain text.
std::string withoutTerminalDrawing(const std::string& text) {
    std::string plain;
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '\x1B' || at + 1 >= text.size() || text[at + 1] != '[') {
            plain += text[at++];
            continue;
        }
        size_t end = at + 2;
        while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
        if (end >= text.size()) break;
        const std::string parameters = text.substr(at + 2, end - at - 2);
        if (text[end] == 'C') plain.append(parameters.empty() ? 1 : std::stoul(parameters), ' ');
        at = end + 1;
    }
    return plain;
}

}  // namespace

std::string programUnderTest(const char* variable, const char* builtPath) {
    const char* named = std::getenv(variable);
    return named != nullptr && *named != '\0' ? named : builtPath;
}

bool programsRunUnderWine() {
    const char* flag = std::getenv("PRESSLING_TEST_UNDER_WINE");
    return flag != nullptr && std::string(flag) == "1";
}

namespace {

// Starts `program` with standard output on `outputDescriptor` and standard
// error into `errPath`; returns the child's process number.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& workingDir,
                   int outputDescriptor, const std::string& errPath) {
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child != 0) return child;
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0) _exit(127);
    dup2(outputDescriptor, 1);
    dup2(err, 2);
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace

ProgramRun runProgramOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDir) {
    ScratchDir capture;
    const std::string errPath = capture.file("stderr");
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    // Only the program's standard output stays open on the terminal.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    termios settings{};
    tcgetattr(terminal, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // bytes as written
    tcsetattr(terminal, TCSANOW, &settings);
    const pid_t child = startProgram(program, arguments, workingDir, terminal, errPath);
    close(terminal);
    // Read until the program has ended and its output is drained. A process
    // it started may hold the terminal open longer, so the end of the
    // program, not of the terminal, ends the reading.
    std::string output;
    char buffer[4096];
    int waitStatus = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + programTimeLimit;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        const int events = poll(&ready, 1, 20);
        if (events > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, static_cast<size_t>(got));
                continue;
            }
        }
        if (ended) break;  // drained after the end
        const pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) {
            ended = true;
            continue;  // one more look for what is left
        }
        if ((events > 0 && (ready.revents & (POLLHUP | POLLERR)) != 0) ||
            std::chrono::steady_clock::now() >= deadline) {
            ended = waitWithLimit(child, waitStatus);
            break;
        }
    }
    close(master);
    ProgramRun run;
    run.status = ended && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    const Bytes err = readFile(errPath);
    run.output = output;
    run.errors.assign(err.begin(), err.end());
    if (programsRunUnderWine()) {
        run.output = withUnixLineEnds(withoutTerminalDrawing(run.output));
        run.errors = withUnixLineEnds(run.errors);
    }
    if (!ended) ADD_FAILURE() << program << " did not end within the time limit and was killed";
    return run;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingDir) {
    ScratchDir capture;
    std::string outPath = capture.file("stdout");
    std::string errPath = capture.file("stderr");

    const int outDescriptor = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (outDescriptor < 0) throw std::runtime_error("cannot create " + outPath);
    const pid_t child = startProgram(program, arguments, workingDir, outDescriptor, errPath);
    close(outDescriptor);
    int waitStatus = 0;
    const bool ended = waitWithLimit(child, waitStatus);
    ProgramRun run;
    run.status = ended && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    Bytes out = readFile(outPath);
    Bytes err = readFile(errPath);
    run.output.assign(out.begin(), out.end());
    run.errors.assign(err.begin(), err.end());
    if (programsRunUnderWine()) {
        run.output = withUnixLineEnds(run.output);
        run.errors = withUnixLineEnds(run.errors);
    }
    if (!ended) {
        ADD_FAILURE() << program << " did not end within " << programTimeLimit.count() << " s and was killed";
        run.errors += "\n[killed after the time limit]\n";
    }
    return run;
}
