// What a run promises about its output files, at the edges where a user's
// shell, another user or the system puts it to the test: the standard
// output written where it stands, a link at the output's name replaced
// and never followed, a closed pipe or an interrupt during the commit,
// flushes to the disk that fail, names at the length limit, a run killed
// while it encodes, a report that cannot be written, and mistakes on the
// command line refused before anything is opened. Both programs where
// they share the behaviour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/fwtool/romsplice_runs.h"
#include "support/run_program.h"
#include "support/shell_runs.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace fs = std::filesystem;

namespace {

class OutputPromise : public ::testing::Test {
protected:
    void SetUp() override {
        if (programsRunUnderWine()) GTEST_SKIP() << "POSIX shell, links, signals and strace";
        pressling = shellQuoted(programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY));
        romsplice = shellQuoted(romsplicePath());
        writeFile(dir.file("in.gxb"), smallProgram(6000));
        writeFile(dir.file("fw.bin"), makeImage(randomBytes(biosBytes, 61), randomBytes(3000, 62)));
    }

    ProgramRun shell(const std::string& script) {
        return runShell("P=" + pressling + "; R=" + romsplice + "; " + script, dir.path().string());
    }
    Bytes file(const std::string& name) { return readFile(dir.path() / name); }
    Bytes text(const std::string& line) { return Bytes(line.begin(), line.end()); }
    static Bytes joined(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    std::set<std::string> names() {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
        return found;
    }
    // A file name in the folder that is a temporary or a backup.
    std::string leftover() {
        for (const std::string& name : names()) {
            if (name[0] == '.') return name;
        }
        return "";
    }

    ScratchDir dir;
    std::string pressling;
    std::string romsplice;
};

TEST_F(OutputPromise, StandardOutputOnAFileIsWrittenWhereItStands) {
    // The outputs of undisturbed runs, to compare with.
    ASSERT_EQ(shell("$P -d in.gxb ref.fxp && $P in.gxb ref.fxe && $P -u ref.fxe ref.gxb && "
                    "$R -s fw.bin -b ref-bios.bin -m ref-menu.gxb")
                  .status,
              0);
    struct Case {
        const char* script;
        const char* file;
        Bytes expected;
    };
    const Bytes earlier = text("earlier\n");
    for (const Case& c : {
             Case{"echo earlier > log; $P -d in.gxb /dev/stdout >> log", "log", joined({earlier, file("ref.fxp")})},
             Case{"{ echo HEADER; $P in.gxb /dev/stdout; echo TRAILER; } > log", "log",
                  joined({text("HEADER\n"), file("ref.fxe"), text("TRAILER\n")})},
             Case{"echo earlier > log; $P -u ref.fxe /dev/stdout >> log", "log", joined({earlier, file("ref.gxb")})},
             Case{"echo earlier > log; $R -s fw.bin -b /dev/stdout -m m.gxb >> log", "log",
                  joined({earlier, file("ref-bios.bin")})},
         }) {
        SCOPED_TRACE(c.script);
        const ProgramRun run = shell(c.script);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(file(c.file), c.expected);
        EXPECT_EQ(leftover(), "");
    }
    // romsplice's lines went to standard error, beside the data.
    const ProgramRun split = shell("$R -s fw.bin -b /dev/stdout -m m.gxb > log");
    EXPECT_NE(split.errors.find("file: m.gxb saved (3000 bytes).\n"), std::string::npos) << split.errors;
    EXPECT_EQ(file("log"), file("ref-bios.bin"));
}

TEST_F(OutputPromise, LinkAtTheOutputNameIsReplacedNeverFollowed) {
    // As root, another user's link in a shared sticky folder; as any user,
    // a link of one's own. The file it points at stays as it was.
    const bool asRoot = geteuid() == 0 && runShell("command -v runuser", "").status == 0;
    fs::create_directory(dir.path() / "shared");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    writeFile(dir.file("victim"), text("precious"));
    const std::string plant = asRoot ? "runuser -u nobody -- ln -s " : "ln -s ";
    for (const char* output : {"shared/out.fxe", "shared/bios.bin"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(shell(plant + shellQuoted(dir.file("victim")) + " " + output).status, 0);
    }
    const ProgramRun crunch = shell("$P in.gxb shared/out.fxe");
    EXPECT_EQ(crunch.status, 0) << crunch.errors;
    const ProgramRun split = shell("$R -s fw.bin -b shared/bios.bin -m shared/menu.gxb");
    EXPECT_EQ(split.status, 0) << split.output;
    EXPECT_EQ(file("victim"), text("precious"));
    for (const char* output : {"shared/out.fxe", "shared/bios.bin"}) {
        EXPECT_FALSE(fs::is_symlink(dir.path() / output)) << output;
    }
    EXPECT_EQ(shell("$P -T shared/out.fxe").status, 0);
    const Bytes image = file("fw.bin");
    EXPECT_EQ(file("shared/bios.bin"), Bytes(image.begin(), image.begin() + biosBytes));
}

TEST_F(OutputPromise, ClosedPipeLeavesNoTemporary) {
    // A program over the handheld's memory warns on standard error while
    // its temporary exists: the pipe is closed by then.
    writeFile(dir.file("big.gxb"), smallProgram(9u << 20));
    writeFile(dir.file("out.fxe"), text("older"));
    for (const char* script : {"$R -s fw.bin -b bios.bin -m menu.gxb | head -n 5 > /dev/null",
                               "$P -A 0 big.gxb out.fxe 2>&1 | head -c 18 > /dev/null"}) {
        SCOPED_TRACE(script);
        const ProgramRun run = shell(std::string(script) + "; echo ${PIPESTATUS:-}");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(leftover(), "");
    }
    EXPECT_EQ(file("out.fxe"), text("older"));
}

TEST_F(OutputPromise, InterruptDuringTheCommitEndsTheRunAfterSayingSo) {
    if (!straceWorks()) GTEST_SKIP() << "needs strace to hold the commit";
    ASSERT_EQ(shell("$P in.gxb ref.fxe && $R -s fw.bin -b ref-bios.bin -m ref-menu.gxb").status, 0);
    writeFile(dir.file("out.fxe"), text("older"));
    writeFile(dir.file("bios.bin"), text("older bios"));
    writeFile(dir.file("menu.gxb"), text("older menu"));
    // The last rename of each run waits a second; SIGTERM comes meanwhile
    // (a shell starts background jobs with SIGINT ignored). (LeakSanitizer
    // cannot work under ptrace.)
    const std::string trace =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 -e "
        "inject=rename,renameat,renameat2:delay_enter=1000000:when=";
    struct Case {
        std::string script;
        std::string said;
    };
    for (const Case& c : {Case{trace + "1 $P in.gxb out.fxe",
                               "pressling: 'out.fxe' was saved before the run was "
                               "interrupted\n"},
                          Case{trace + "2 $R -s fw.bin -b bios.bin -m menu.gxb",
                               "romsplice: bios.bin and menu.gxb saved before the run was interrupted.\n"}}) {
        SCOPED_TRACE(c.script);
        const ProgramRun run =
            shell("(" + c.script + ") & sleep 0.6; kill -TERM $(cat /proc/$!/task/$!/children); wait $!");
        EXPECT_EQ(run.status, 143) << run.output << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        EXPECT_EQ(leftover(), "");
    }
    EXPECT_EQ(file("out.fxe"), file("ref.fxe"));
    EXPECT_EQ(file("bios.bin"), file("ref-bios.bin"));
    EXPECT_EQ(file("menu.gxb"), file("ref-menu.gxb"));
}

TEST_F(OutputPromise, IgnoredHangupStaysIgnored) {
    // nohup, or a shell's background job: the terminal closing does not end the run.
    writeFile(dir.file("big.gxb"), dataFile("newlib-cxx-arm.gxb"));  // a second or more of FXE3
    const ProgramRun run =
        shell("(trap '' HUP; exec $P -A 3 big.gxb out.fxe) > log 2>&1 & sleep 0.3; kill -HUP $! 2>/dev/null; wait $!");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shell("$P -T out.fxe").status, 0);
    EXPECT_EQ(leftover(), "");
}

TEST_F(OutputPromise, KilledWhileEncodingLeavesNothing) {
    // FXE3 writes nothing until its encoding is done: kill -9 at any moment
    // of it leaves no file at all.
    writeFile(dir.file("big.gxb"), dataFile("newlib-cxx-arm.gxb"));  // a second or more of FXE3
    const ProgramRun run = shell("$P -A 3 big.gxb out.fxe & sleep 0.3; kill -9 $!; wait $!");
    EXPECT_EQ(run.status, 137);
    EXPECT_EQ(names(), (std::set<std::string>{"in.gxb", "fw.bin", "big.gxb"}));
}

TEST_F(OutputPromise, FlushesToTheDiskComeInOrderAndTheirFailuresCount) {
    if (!straceWorks()) GTEST_SKIP() << "needs strace";
    // The temporary is synced before it takes its name, its folder after.
    const ProgramRun traced = shell(
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o calls -e trace=fsync,rename,openat $P in.gxb out.fxe >/dev/null "
        "&& grep -E 'fsync|rename|O_DIRECTORY' calls | sed -E 's/^[0-9]+ +//; s/\\(.*//'");
    EXPECT_EQ(traced.output, "fsync\nrename\nopenat\nfsync\n");

    // The call number of the flush's fstat of the temporary (written, so
    // not empty as at the C library's first look), found by a run like the
    // others.
    ASSERT_EQ(shell("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o calls -e trace=openat,newfstatat $P in.gxb out.fxe "
                    ">/dev/null && "
                    "awk '/O_EXCL/{t=1} /newfstatat\\(/{c++; if (t && /newfstatat\\([0-9]+, \"\".*st_size=[1-9]/) "
                    "{print c; exit}}' "
                    "calls > number")
                  .status,
              0);
    const Bytes number = file("number");
    const std::string fstatNumber(number.begin(), number.end() - (number.empty() ? 0 : 1));
    ASSERT_FALSE(fstatNumber.empty());
    const std::string fstatFailing = "newfstatat:error=EIO:when=" + fstatNumber;
    struct Case {
        const char* injection;
        int status;
        const char* said;
    };
    for (const Case& c : {
             Case{"fsync:error=EIO:when=1", 1, "** Error: cannot write 'out.fxe': Input/output error\n"},
             Case{fstatFailing.c_str(), 1, "** Error: cannot write 'out.fxe': Input/output error\n"},
             Case{"fsync:error=EIO:when=2", 0,
                  "++ Warning - 'out.fxe' was saved, but its folder could not be synced to the disk: Input/output "
                  "error\n"},
             Case{"fsync:error=EINVAL:when=2", 0, ""},
         }) {
        SCOPED_TRACE(c.injection);
        writeFile(dir.file("out.fxe"), text("older"));
        const ProgramRun run = shell(std::string("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e inject=") +
                                     c.injection + " $P in.gxb out.fxe");
        EXPECT_EQ(run.status, c.status) << run.errors;
        if (*c.said != '\0') {
            EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        } else {
            EXPECT_EQ(run.errors.find("Warning"), std::string::npos) << run.errors;
        }
        if (c.status != 0) {
            EXPECT_EQ(file("out.fxe"), text("older"));
        }
        EXPECT_EQ(leftover(), "");
    }
}

TEST_F(OutputPromise, OutputNamesUpToTheLimitHaveTheirTemporaries) {
    for (const size_t length : {241u, 242u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".fxe";
        const ProgramRun run = shell("$P in.gxb " + name + " && $P -T " + name);
        EXPECT_EQ(run.status, 0) << length << ": " << run.errors;
        EXPECT_TRUE(fs::exists(dir.path() / name)) << length;
        EXPECT_EQ(leftover(), "");
    }
}

TEST_F(OutputPromise, ReportThatCannotBeWrittenFailsTheRun) {
    ASSERT_EQ(shell("$P in.gxb x.fxe").status, 0);
    for (const std::string script :
         {"$P -l x.fxe", "$P -T x.fxe", "$P -V", "$P --help", "$P in.gxb y.fxe", "$R -i fw.bin", "$R --version"}) {
        SCOPED_TRACE(script);
        const ProgramRun run = shell(script + " > /dev/full");
        EXPECT_NE(run.status, 0);
        const std::string program = script[1] == 'P' ? "pressling" : "romsplice";
        EXPECT_NE(run.errors.find(program + ": cannot write standard output: No space left on device\n"),
                  std::string::npos)
            << run.errors;
    }
    // A closed pipe ends the run by SIGPIPE, with nothing to report.
    const ProgramRun piped = shell("$P --help | true");
    EXPECT_EQ(piped.errors, "");
}

TEST_F(OutputPromise, CommandLineMistakesAreRefusedBeforeAnythingIsOpened) {
    writeFile(dir.file("--help"), smallProgram(3000));
    ASSERT_EQ(shell("$P in.gxb a.fxe && $P in.gxb b.fxe").status, 0);
    const Bytes before = file("b.fxe");
    struct Case {
        std::string script;
        int status;
        std::string said;
    };
    for (const Case& c : {
             Case{"$P -u a.fxe b.fxe c.gxb", 1,
                  "pressling: unexpected file name 'c.gxb': give one input and one output\nUsage: "},
             Case{"$P in.gxb a.fxe b.fxe", 1,
                  "pressling: unexpected file name 'b.fxe': give one input and one output\nUsage: "},
             Case{"$P mixed.bin mx.fxe", 1,
                  "** Error: 'mixed.bin' states a program of 0 bytes in its GXB header, less than the header itself "
                  "(28 bytes): it is not a program image; use -d to crunch it as data\n"},
         }) {
        SCOPED_TRACE(c.script);
        writeFile(dir.file("mixed.bin"), dataFile("mixed.bin"));
        const ProgramRun run = shell(c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        EXPECT_EQ(file("b.fxe"), before);
        EXPECT_FALSE(fs::exists(dir.path() / "mx.fxe"));
    }
    // "--" ends the options, the long ones too: a file named --help is crunched.
    const ProgramRun dashes = shell("$P -d -- --help out.fxp");
    EXPECT_EQ(dashes.status, 0) << dashes.errors;
    EXPECT_TRUE(fs::exists(dir.path() / "out.fxp"));
    // romsplice's -s takes a value whatever it looks like: -h is an image's name here.
    const ProgramRun split = shell("$R -s -h");
    EXPECT_EQ(split.status, failureStatus);
    EXPECT_NE(split.output.find("error: couldnt load -h.\n"), std::string::npos) << split.output;
}

TEST_F(OutputPromise, CrunchedFilesAsLargeAsCrunchingWritesAreRead) {
    // -T, -l and -u read what crunching may write: FXE0 of 64 MB of random
    // bytes grows past the largest program, up to the largest crunched
    // file. Sparse files of zeros stand for such files;
    // one byte past the limit is refused as too large.
    constexpr long largestCrunchedFile = (64L << 20) + (16L << 20) + (1L << 20);  // 84934656
    for (const long size : {(64L << 20) + 4096, largestCrunchedFile, largestCrunchedFile + 1}) {
        SCOPED_TRACE(size);
        writeFile(dir.file("big.fxe"), Bytes{});
        fs::resize_file(dir.path() / "big.fxe", static_cast<uintmax_t>(size));
        const bool tooLarge = size > largestCrunchedFile;
        for (const char* mode : {"-T big.fxe", "-l big.fxe", "-u big.fxe back.gxb"}) {
            const ProgramRun run = shell(std::string("$P ") + mode);
            EXPECT_NE(run.status, 0) << mode;
            const std::string said = run.output + run.errors;
            EXPECT_EQ(said.find("larger than 84934656 bytes") != std::string::npos, tooLarge) << mode << ": " << said;
        }
    }
}

TEST_F(OutputPromise, DashIsTheStandardInputOrOutput) {
    ASSERT_EQ(shell("$P -d in.gxb ref.fxp && $P in.gxb ref.fxe").status, 0);
    struct Case {
        const char* script;
        const char* file;
        const char* reference;
    };
    for (const Case& c :
         {Case{"cat in.gxb | $P -d - - > got", "got", "ref.fxp"}, Case{"$P -d - got < in.gxb", "got", "ref.fxp"},
          Case{"$P -u - - < ref.fxe > got", "got", "in.gxb"},
          Case{"cp in.gxb ./-; $P -d ./- got; rm ./-", "got", "ref.fxp"}}) {
        SCOPED_TRACE(c.script);
        const ProgramRun run = shell(c.script);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(file(c.file), file(c.reference));
        EXPECT_FALSE(fs::exists(dir.path() / "-"));
    }
    EXPECT_NE(shell("$P -T - < ref.fxe").output.find("\n-: OK (FXE2, FXE"), std::string::npos);
    // FXE and GXB output has a header finished after the data: bare data only.
    const ProgramRun fxe = shell("$P in.gxb - > got");
    EXPECT_EQ(fxe.status, 1);
    EXPECT_NE(fxe.errors.find("** Error: '-' (standard output) takes bare data only; use -d, or a file name\n"),
              std::string::npos)
        << fxe.errors;
}

}  // namespace
