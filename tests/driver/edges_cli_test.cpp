// pressling at the edges that a user's shell reaches: data written to
// standard output and read from a pipe, an input that changes or fails
// while it is read (strace injects the failure), the one size limit and
// length words beyond it, interrupts, and running out of memory. Each run
// must either do exactly what it was asked or fail with a clear line and
// leave the older output as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/run_program.h"
#include "support/shell_runs.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own ScratchDir, which is passed to runShell; the scripts name files such as
// in.gxb without a directory, so they refer to files in that scratch directory.
class Edges : public ::testing::Test {
protected:
    void SetUp() override {
        if (programsRunUnderWine()) GTEST_SKIP() << "POSIX shell pipes, signals and strace";
        // The path is shell-quoted once here because every test pastes it into shell command
        // strings.
        pressling = shellQuoted(programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY));
    }

    ProgramRun shell(const std::string& script) { return runShell(script, dir.path().string()); }
    Bytes output(const std::string& name) { return readFile(dir.path() / name); }

    // Tests compare this to an exact set of names, so a leftover temporary or partial output file
    // makes them fail.
    std::set<std::string> names() {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
        return found;
    }

    ScratchDir dir;
    std::string pressling;
};

// For algorithms 0, 2 and 3, -d output written to /dev/stdout must match the same run written to a
// file. This holds whether /dev/stdout is a pipe into cat or a redirection.
TEST_F(Edges, DataWrittenToStandardOutputIsTheSameAsToAFile) {
    writeFile(dir.file("in.gxb"), dataFile("newlib-libm-arm-gap.gxb"));
    for (const char* algorithm : {"0", "2", "3"}) {
        SCOPED_TRACE(algorithm);
        const std::string a = std::string(" -A ") + algorithm;
        ASSERT_EQ(shell(pressling + a + " -d in.gxb file.raw").status, 0);
        // The pipe carries the data into piped.raw, so the captured standard output must stay
        // empty and the summary line is looked for in standard error.
        const ProgramRun piped = shell(pressling + a + " -d in.gxb /dev/stdout | cat > piped.raw");
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.output, "");
        EXPECT_NE(piped.errors.find("Crunched "), std::string::npos) << "the summary goes to standard error";
        EXPECT_EQ(output("piped.raw"), output("file.raw"));
        EXPECT_EQ(shell(pressling + a + " -d in.gxb /dev/stdout > redirected.raw").status, 0);
        EXPECT_EQ(output("redirected.raw"), output("file.raw"));

        ASSERT_EQ(shell(pressling + a + " in.gxb prog.fxe").status, 0);
        // The unpack command has no -A, yet it must give back the GXB for FXE files made with each
        // of the three algorithms.
        const ProgramRun unpacked = shell(pressling + " -u prog.fxe /dev/stdout | cat > unpacked.gxb");
        EXPECT_EQ(unpacked.status, 0);
        EXPECT_NE(unpacked.errors.find("Unpacked "), std::string::npos);
        EXPECT_EQ(output("unpacked.gxb"), dataFile("newlib-libm-arm-gap.gxb"));
    }
}

// Without -d the output is an FXE, or a GXB with -g. Naming /dev/stdout when it is a pipe must
// exit 1 with the quoted line and put nothing into the pipe.
TEST_F(Edges, FxeOrGxbOutputIntoAPipeIsRefusedByName) {
    writeFile(dir.file("in.gxb"), dataFile("newlib-libm-arm-gap.gxb"));
    for (const char* kind : {"", " -g"}) {
        SCOPED_TRACE(kind);
        // The braces put pressling and echo $? in one group, so the file status holds pressling's
        // own exit code, not the code of cat at the end of the pipeline.
        const ProgramRun run =
            shell("{ " + pressling + kind + " in.gxb /dev/stdout; echo $? > status; } | cat > piped.fxe");
        const Bytes status = output("status");
        EXPECT_EQ(std::string(status.begin(), status.end()), "1\n");
        EXPECT_NE(run.errors.find("** Error: cannot write FXE or GXB output to a pipe; use -d, or a file\n"),
                  std::string::npos)
            << run.errors;
        EXPECT_TRUE(output("piped.fxe").empty());
    }
}

TEST_F(Edges, InputFromAPipeIsCrunchedLikeTheFile) {
    writeFile(dir.file("in.txt"), dataFile("licenses.txt"));
    ASSERT_EQ(shell(pressling + " -d in.txt file.raw").status, 0);
    // Here /dev/stdin is the read end of a pipe from cat, so the input cannot be sized by seeking;
    // the crunched result must still equal that of the file.
    const ProgramRun piped = shell("cat in.txt | " + pressling + " -d /dev/stdin piped.raw");
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_EQ(output("piped.raw"), output("file.raw"));
}

// strace alters only reads of in.gxb. With when=1 the first read returns 0. With when=2 the second
// read returns 0 after 65536 bytes were read, which gives "65536 of 150564". EIO fails the second
// read. Every case must exit 1 with exactly that one line, keep out.fxe as before and leave no
// other file.
TEST_F(Edges, InputThatFailsOrEndsEarlyWhileReadIsAnError) {
    if (!straceWorks()) GTEST_SKIP() << "strace is not available";
    writeFile(dir.file("in.gxb"), dataFile("newlib-libm-arm-gap.gxb"));
    // This earlier good run gives an out.fxe to compare against: a failed run must neither replace
    // nor truncate it.
    ASSERT_EQ(shell(pressling + " in.gxb out.fxe").status, 0);
    const Bytes older = output("out.fxe");
    struct Case {
        const char* injection;  // on the reads of in.gxb
        std::string error;
    };
    const std::string changed = "** Error: input file 'in.gxb' changed while it was read (";
    const Case cases[] = {
        {"retval=0:when=1", changed + "0 of 150564 bytes); nothing was written..\n"},
        {"retval=0:when=2", changed + "65536 of 150564 bytes); nothing was written..\n"},
        {"error=EIO:when=2", "** Error: cannot read 'in.gxb': Input/output error\n"},
    };
    for (const char* algorithm : {"0", "2", "3"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(algorithm) + " " + c.injection);
            // LeakSanitizer cannot work under ptrace: a sanitizer build leaves it out here.
            const ProgramRun run = shell(
                "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P \"$PWD/in.gxb\" -e trace=read -e inject=read:" +
                std::string(c.injection) + " " + pressling + " -A " + algorithm + " in.gxb out.fxe");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, c.error);
            EXPECT_EQ(output("out.fxe"), older);
            EXPECT_EQ(names(), (std::set<std::string>{"in.gxb", "out.fxe"}));
        }
    }
}

TEST_F(Edges, InputsOverTheSizeLimitAreRefusedNamingIt) {
    { std::ofstream sparse(dir.file("huge.bin"), std::ios::binary); }
    // The file is resized rather than written, so it never holds 64 MB of real data. It is one
    // byte over the 67108864-byte limit, and out.raw must not even be created.
    fs::resize_file(dir.file("huge.bin"), (64u << 20) + 1);
    const ProgramRun run = shell(pressling + " -d -A 0 huge.bin out.raw");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "** Error: input file 'huge.bin' is too large..\n"
              "** Error: the largest input is 67108864 bytes (64 MB)\n");
    EXPECT_FALSE(fs::exists(dir.file("out.raw")));
}

TEST_F(Edges, LengthWordsBeyondTheLimitAreRefusedBeforeDecoding) {
    // A valid FXE3 stream of a few KB whose length word claims gigabytes: a
    // decoder that believed it would fill memory for minutes.
    writeFile(dir.file("in.bin"), randomBytes(3000, 31));
    ASSERT_EQ(shell(pressling + " -d -A 3 in.bin good.raw").status, 0);
    writeFile(dir.file("older.bin"), Bytes{5, 5, 5});
    // The values are the largest 32-bit word, 2^31 + 1 (negative if read as signed), and one byte
    // over the 64 MB limit.
    for (const uint32_t length : {0xFFFFFFFFu, 0x80000001u, (64u << 20) + 1}) {
        SCOPED_TRACE(length);
        Bytes bomb = output("good.raw");
        // Bytes 4 to 7 take the value little-endian, lowest byte first; for example, 0x80000001
        // becomes 01 00 00 80. The rest of the stream stays valid.
        for (int i = 0; i < 4; ++i) bomb[4 + i] = static_cast<uint8_t>(length >> (8 * i));
        writeFile(dir.file("bomb.raw"), bomb);
        const std::string refusal = "states " + std::to_string(length) +
                                    " unpacked bytes, more than the largest program pressling handles (67108864 bytes)";
        // -T reports the refusal on standard output with status 1. -u reports it on standard error
        // and must leave older.bin's three bytes as they were.
        const ProgramRun tested = shell(pressling + " -T bomb.raw");
        EXPECT_EQ(tested.status, 1);
        EXPECT_NE(tested.output.find("bomb.raw: FAILED: crunched data: " + refusal), std::string::npos)
            << tested.output;
        const ProgramRun unpacked = shell(pressling + " -u bomb.raw older.bin");
        EXPECT_EQ(unpacked.status, 1);
        EXPECT_NE(unpacked.errors.find(refusal), std::string::npos) << unpacked.errors;
        EXPECT_EQ(output("older.bin"), (Bytes{5, 5, 5}));
    }
}

// For SIGINT and then SIGTERM, pressling is forked and exec'd directly, with no shell, so kill
// reaches it and waitpid sees how it ended.
TEST_F(Edges, InterruptedRunLeavesTheOlderOutputAndNoTemporary) {
    writeFile(dir.file("in.gxb"), dataFile("newlib-cxx-arm.gxb"));
    writeFile(dir.file("out.fxe"), Bytes{1, 2, 3});
    const std::string program = programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY);
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child uses only _exit, with codes 99, 97 and 98. The exit status printed below
            // then shows which step failed before pressling started.
            if (chdir(dir.path().c_str()) != 0) _exit(99);
            if (freopen("/dev/null", "w", stdout) == nullptr) _exit(97);
            execl(program.c_str(), program.c_str(), "-A", "3", "in.gxb", "out.fxe", static_cast<char*>(nullptr));
            _exit(98);
        }
        // Interrupt once the temporary file exists: the run is crunching.
        bool temporarySeen = false;
        // Polls every 2 ms for up to 30 s for a name ending in .tmp. The size test skips a file
        // named just ".tmp".
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!temporarySeen && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : names()) temporarySeen |= name.size() > 4 && name.ends_with(".tmp");
            if (!temporarySeen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(temporarySeen);
        // The signal is sent even if no temporary was seen, so the waitpid below cannot hang on a
        // child left running.
        kill(child, number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number) << "ends by the signal: a shell reports 128 + its number";
        EXPECT_EQ(output("out.fxe"), (Bytes{1, 2, 3}));
        const std::set<std::string> left = names();
        // The lambda lists the leftover names only in the failure message.
        EXPECT_EQ(left, (std::set<std::string>{"in.gxb", "out.fxe"})) << "left: " << [&] {
            std::string list;
            for (const std::string& name : left) list += name + " ";
            return list;
        }();
    }
}

// ulimit -v caps the virtual memory of the shell and of pressling under it. Crunching 2000000
// random bytes with -A 3 must then fail with only the memory line, naming no file. The one byte of
// out.raw must stay and no temporary may be left.
TEST_F(Edges, RunningOutOfMemoryBlamesNoFile) {
#ifdef PRESSLING_TEST_SANITIZED
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    writeFile(dir.file("in.bin"), randomBytes(2000000, 41));
    writeFile(dir.file("out.raw"), Bytes{4});
    const ProgramRun run = shell("ulimit -v 40000; " + pressling + " -d -A 3 in.bin out.raw");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "** Error: not enough memory..\n");
    EXPECT_EQ(output("out.raw"), (Bytes{4}));
    EXPECT_EQ(names(), (std::set<std::string>{"in.bin", "out.raw"}));
}

}  // namespace
