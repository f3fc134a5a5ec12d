// What a crunch does to the files around it: two roles that name the same
// file are refused before anything is touched, the output is replaced whole
// or left exactly as it was (also when a write fails half-way), devices are
// written directly, and an input that is already crunched is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/full_disk.h"
#include "support/run_program.h"
#include "support/shell_runs.h"
#include "support/test_files.h"
#include "support/test_programs.h"

namespace fs = std::filesystem;

namespace {

// Every entry of a folder: its kind and mode, and the bytes of a file or
// the target of a link; equal snapshots mean nothing was touched.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& folder) {
    Snapshot entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string state = std::to_string(static_cast<int>(status.type())) + ":" +
                            std::to_string(static_cast<unsigned>(status.permissions())) + ":";
        if (fs::is_symlink(status)) {
            state += fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            const Bytes bytes = readFile(entry.path());
            state.append(bytes.begin(), bytes.end());
        }
        entries[entry.path().filename().string()] = state;
    }
    return entries;
}

// A 32x32 8-bit BMP with no colour table.
Bytes bmpIcon() {
    Bytes bmp(54 + 1024, 0);
    const auto put = [&](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 32, 4);
    put(22, 32, 4);
    put(26, 1, 2);
    put(28, 8, 2);
    return bmp;
}

class SafeFiles : public testing::Test {
protected:
    void SetUp() override {
        writeFile(dir.file("in.gxb"), smallProgram(20000));
        writeFile(dir.file("keep.bin"), std::string("an older output"));
        writeFile(dir.file("old.fxe"), std::string("an older FXE file"));
        writeFile(dir.file("bad.bmp"), Bytes(100, 'x'));
        writeFile(dir.file("icon.bmp"), bmpIcon());
        writeFile(dir.file("icon.bin"), randomBytes(1024, 3));
        fs::create_symlink("in.gxb", dir.file("link.gxb"));
        fs::create_hard_link(dir.file("in.gxb"), dir.file("hard.gxb"));
    }

    ProgramRun run(const std::vector<std::string>& arguments) { return runPressling(arguments, dir.path().string()); }

    ScratchDir dir;
};

TEST_F(SafeFiles, RefusedRunsLeaveEveryFileAsItWas) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // the first line of standard error
    };
    const Case cases[] = {
        {{"-d", "missing.gxb", "keep.bin"}, "vikaa freaderissa!"},
        {{"-b", "bad.bmp", "in.gxb", "old.fxe"}, "** Error: Not a BMP file.."},
        {{"-B", "icon.bin", "in.gxb", "icon.bin"}, "** Error: raw icon and output are the same file 'icon.bin'.."},
        {{"-b", "icon.bmp", "in.gxb", "icon.bmp"}, "** Error: BMP icon and output are the same file 'icon.bmp'.."},
        {{"-b", "icon.bmp", "-B", "./icon.bmp", "in.gxb", "out.fxe"},
         "** Error: BMP icon and raw icon are the same file './icon.bmp'.."},
        {{"-B", "in.gxb", "in.gxb", "out.fxe"}, "** Error: input and raw icon are the same file 'in.gxb'.."},
        {{"-g", "in.gxb", "link.gxb"}, "** Error: input and output are the same file 'link.gxb'.."},
        {{"-d", "hard.gxb", "in.gxb"}, "** Error: input and output are the same file 'in.gxb'.."},
        {{"in.gxb", "sub/../in.gxb"}, "** Error: input and output are the same file 'sub/../in.gxb'.."},
    };
    fs::create_directory(dir.path() / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Snapshot before = snapshot(dir.path());
        const ProgramRun result = run(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors.substr(0, result.errors.find('\n')), c.error);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(SafeFiles, WriteFailingHalfWayKeepsTheOlderOutput) {
    writeFile(dir.file("big.bin"), randomBytes(300000, 9));
    for (const char* algorithm : {"0", "2", "3"}) {
        SCOPED_TRACE(algorithm);
        const Snapshot before = snapshot(dir.path());
        const ProgramRun result = runWithFileSizeLimit(PRESSLING_BINARY, {"-d", "-A", algorithm, "big.bin", "keep.bin"},
                                                       dir.path().string(), 65536);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find("** Error writing file ("), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("** Error: cannot write 'keep.bin': File too large\n"), std::string::npos)
            << result.errors;
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST_F(SafeFiles, FullDiskKeepsTheOlderOutput) {
    SmallTmpfs disk(dir.file("disk"), "64k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason;
    writeFile(dir.file("big.bin"), randomBytes(300000, 9));
    writeFile(dir.file("disk/out.fxe"), std::string("an older output on a small disk"));
    const Snapshot before = snapshot(disk.path);
    const ProgramRun result = run({"-A", "0", "-d", "big.bin", "disk/out.fxe"});
    EXPECT_EQ(result.status, 1);
    // Wine hands a full disk to Windows programs as another error number.
    const std::string reason = programsRunUnderWine() ? "" : "No space left on device\n";
    EXPECT_NE(result.errors.find("** Error: cannot write 'disk/out.fxe': " + reason), std::string::npos)
        << result.errors;
    EXPECT_EQ(snapshot(disk.path), before);
}

TEST_F(SafeFiles, SuccessReplacesTheOutputWholeWithItsModeAndLinks) {
    ASSERT_EQ(run({"-g", "in.gxb", "fresh.gxb"}).status, 0);
    const Bytes expected = readFile(dir.file("fresh.gxb"));

    writeFile(dir.file("long.gxb"), randomBytes(100000, 4));
    fs::permissions(dir.file("long.gxb"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFile(dir.file("target.gxb"), std::string("old"));
    fs::create_symlink("target.gxb", dir.file("out-link.gxb"));
    if (programsRunUnderWine()) {
        // Windows keeps no Unix permission bits, and Wine shows it no links.
        ASSERT_EQ(run({"-g", "in.gxb", "long.gxb"}).status, 0);
        EXPECT_EQ(readFile(dir.file("long.gxb")), expected);
        GTEST_SKIP() << "permission bits and symbolic links are Unix matters";
    }
    for (const char* output : {"long.gxb", "out-link.gxb"}) {
        SCOPED_TRACE(output);
        const ProgramRun result = run({"-g", "in.gxb", output});
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(readFile(dir.file(output)), expected);
    }
    EXPECT_EQ(fs::status(dir.file("long.gxb")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link is replaced by the new file; what it led to is never written.
    EXPECT_FALSE(fs::is_symlink(dir.file("out-link.gxb")));
    EXPECT_EQ(readFile(dir.file("target.gxb")), Bytes({'o', 'l', 'd'}));
    // Nothing left behind: the inputs, the fixtures and the three outputs.
    EXPECT_EQ(snapshot(dir.path()).size(), 12u);
}

TEST_F(SafeFiles, DevicesAreWrittenDirectly) {
    const Snapshot before = snapshot(dir.path());
    const ProgramRun result = run({"-g", "in.gxb", programsRunUnderWine() ? "NUL" : "/dev/null"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(SafeFiles, CrunchedInputsAreRefused) {
    for (const char* algorithm : {"0", "2", "3"}) {
        ASSERT_EQ(run({"-A", algorithm, "in.gxb", std::string("out") + algorithm + ".fxe"}).status, 0);
        ASSERT_EQ(run({"-A", algorithm, "-g", "in.gxb", std::string("out") + algorithm + ".gxb"}).status, 0);
        ASSERT_EQ(run({"-A", algorithm, "-d", "in.gxb", std::string("out") + algorithm + ".raw"}).status, 0);
    }
    for (const char* algorithm : {"0", "2", "3"}) {
        for (const char* kind : {".fxe", ".gxb", ".raw"}) {
            const std::string input = std::string("out") + algorithm + kind;
            for (const char* mode : {"-g", "-d"}) {
                SCOPED_TRACE(input + " " + mode);
                const ProgramRun result = run({mode, input, "again"});
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.errors, "** Error: '" + input + "' is already crunched (FXE" + algorithm + ")..\n");
                EXPECT_FALSE(fs::exists(dir.file("again")));
            }
        }
    }

    Bytes foreign = smallProgram(3000);
    foreign[0] = 'f';
    foreign[1] = 'x';
    foreign[2] = 'e';
    foreign[3] = ' ';
    writeFile(dir.file("foreign.fxe"), foreign);
    const ProgramRun result = run({"foreign.fxe", "again"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "** Error: 'foreign.fxe' is an FXE file, not a GXB program image..\n");
    EXPECT_FALSE(fs::exists(dir.file("again")));

    // Bare data (-d) may hold any file, another program's FXE file too; only
    // pressling's own output is refused as already crunched.
    const ProgramRun bare = run({"-d", "foreign.fxe", "foreign.raw"});
    EXPECT_EQ(bare.status, 0) << bare.errors;
    ASSERT_EQ(run({"-u", "foreign.raw", "back.fxe"}).status, 0);
    EXPECT_EQ(readFile(dir.file("back.fxe")), foreign);
}

TEST_F(SafeFiles, ReadOnlyOlderOutputIsNotReplaced) {
    // A file without write permission is kept, for root as for any user
    // (gzip and xz refuse to replace it too); CI runs as root, so the run is
    // made once more as the unprivileged user "nobody" where that can be done.
    if (programsRunUnderWine()) GTEST_SKIP() << "POSIX permission bits";
    writeFile(dir.file("in.txt"), dataFile("licenses.txt"));
    writeFile(dir.file("kept.raw"), std::string("older"));
    fs::permissions(dir.file("kept.raw"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir.path(), fs::perms::all);  // "nobody" may create a temporary file here
    const std::string pressling = shellQuoted(programUnderTest("PRESSLING_TEST_PRESSLING", PRESSLING_BINARY));
    std::vector<std::string> asUsers = {""};
    if (geteuid() == 0 && runShell("command -v setpriv", "").status == 0) {
        asUsers.push_back("setpriv --reuid=65534 --regid=65534 --clear-groups ");
    }
    for (const std::string& asUser : asUsers) {
        SCOPED_TRACE(asUser.empty() ? "as this user" : "as nobody");
        const Snapshot before = snapshot(dir.path());
        const ProgramRun result = runShell(asUser + pressling + " -d in.txt kept.raw", dir.path().string());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors,
                  "** Error: failed to open file 'kept.raw'..\n** Error: cannot open 'kept.raw': Permission denied\n");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

}  // namespace
