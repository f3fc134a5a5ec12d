// The shared output set: all-or-none commits of two outputs, and the
// removal of temporaries when a run is interrupted.
#include "common/output_files.h"
#include "common/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Writes `bytes` into the output set as `path`, complete.
void writeOutput(common::OutputFiles& outputs, const std::string& path, const Bytes& bytes) {
    int error = 0;
    std::FILE* file = outputs.open(path, error);
    ASSERT_NE(file, nullptr) << error;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_TRUE(outputs.finish(file, true, error)) << error;
}

TEST(OutputFiles, TwoOutputsTakeTheirNamesTogether) {
    ScratchDir dir;
    writeFile(dir.file("first"), Bytes{1, 1, 1});
    writeFile(dir.file("second"), Bytes{2, 2, 2});
    common::OutputFiles outputs;
    writeOutput(outputs, dir.file("first"), Bytes{10});
    writeOutput(outputs, dir.file("second"), Bytes{20});
    EXPECT_EQ(readFile(dir.file("first")), (Bytes{1, 1, 1})) << "nothing changes before the commit";
    std::string failed;
    int error = 0;
    ASSERT_TRUE(outputs.commit(failed, error)) << failed << " " << error;
    EXPECT_EQ(readFile(dir.file("first")), (Bytes{10}));
    EXPECT_EQ(readFile(dir.file("second")), (Bytes{20}));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"first", "second"}));
}

TEST(OutputFiles, FailedSecondRenamePutsTheFirstOutputBack) {
    // The second output's name is taken by a folder after it was opened, so
    // its rename fails; the first output, already renamed, gets its older
    // file back, or disappears again when it had none.
    for (const bool olderFirst : {true, false}) {
        SCOPED_TRACE(olderFirst ? "older first file" : "no older first file");
        ScratchDir dir;
        if (olderFirst) writeFile(dir.file("first"), Bytes{1, 1, 1});
        std::set<std::string> expected = {"second"};
        if (olderFirst) expected.insert("first");
        {
            common::OutputFiles outputs;
            writeOutput(outputs, dir.file("first"), Bytes{10});
            writeOutput(outputs, dir.file("second"), Bytes{20});
            fs::create_directories(dir.path() / "second" / "inside");
            std::string failed;
            int error = 0;
            EXPECT_FALSE(outputs.commit(failed, error));
            EXPECT_EQ(failed, dir.file("second"));
            EXPECT_NE(error, 0);
            std::vector<std::string> dropped;
            for (const common::DroppedOutput& output : outputs.discard()) {
                EXPECT_FALSE(output.holdsNewData) << output.path;
                dropped.push_back(output.path);
            }
            EXPECT_EQ(dropped, (std::vector<std::string>{dir.file("first"), dir.file("second")}));
        }
        if (olderFirst) {
            EXPECT_EQ(readFile(dir.file("first")), (Bytes{1, 1, 1}));
        }
        EXPECT_EQ(namesIn(dir.path()), expected) << "no temporary or backup left";
    }
}

TEST(OutputFiles, InterruptRemovesTheTemporaryAndEndsByTheSignal) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        ScratchDir dir;
        writeFile(dir.file("out"), Bytes{7, 7});
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            common::OutputFiles outputs;
            int error = 0;
            std::FILE* file = outputs.open(dir.file("out"), error);
            if (file == nullptr) _exit(3);
            std::fputs("half", file);
            std::fflush(file);
            raise(number);
            _exit(4);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
        EXPECT_EQ(readFile(dir.file("out")), (Bytes{7, 7}));
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"out"}));
    }
}

TEST(OutputFiles, LinkAtTheNameIsReplacedAndItsTargetNeverWritten) {
    // A link planted at an output's name, to a file elsewhere or to none:
    // the new file takes the link's place, beside the link.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        ScratchDir dir;
        fs::create_directories(dir.path() / "real");
        if (!dangling) writeFile(dir.file("real/target"), Bytes{1});
        fs::create_symlink("real/target", dir.path() / "link");
        common::OutputFiles outputs;
        int error = 0;
        std::FILE* file = outputs.open(dir.file("link"), error);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(namesIn(dir.path()).size(), 3u) << "the temporary lies beside the link";
        std::fputc(9, file);
        ASSERT_TRUE(outputs.finish(file, true, error));
        std::string failed;
        ASSERT_TRUE(outputs.commit(failed, error));
        EXPECT_FALSE(fs::is_symlink(dir.path() / "link"));
        EXPECT_EQ(readFile(dir.file("link")), (Bytes{9}));
        if (dangling) {
            EXPECT_TRUE(namesIn(dir.path() / "real").empty());
        } else {
            EXPECT_EQ(readFile(dir.file("real/target")), (Bytes{1}));
        }
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"link", "real"}));
    }
}

TEST(OutputFiles, TemporaryNameTakenByALinkIsPassedByNotWrittenThrough) {
    // The first temporary name drawn is taken by a planted link to a file
    // elsewhere: the temporary is created exclusively under the next name.
    ScratchDir dir;
    writeFile(dir.file("victim"), Bytes{7, 7});
    fs::create_symlink(dir.file("victim"), dir.path() / ".out.11111111.tmp");
    static uint32_t drawn = 0;
    drawn = 0;
    common::useNameSourceForTests([] { return ++drawn == 1 ? 0x11111111u : 0x22222222u; });
    {
        common::OutputFiles outputs;
        int error = 0;
        std::FILE* file = outputs.open(dir.file("out"), error);
        ASSERT_NE(file, nullptr) << error;
        std::fputc(9, file);
        ASSERT_TRUE(outputs.finish(file, true, error));
        std::string failed;
        ASSERT_TRUE(outputs.commit(failed, error));
    }
    common::useNameSourceForTests(nullptr);
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(readFile(dir.file("victim")), (Bytes{7, 7}));
    EXPECT_EQ(readFile(dir.file("out")), (Bytes{9}));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"victim", "out", ".out.11111111.tmp"}));
}

TEST(OutputFiles, TemporaryAndBackupNamesStayWithinTheNameLimit) {
    // 255 bytes of UTF-8 ("é" is two bytes): the names beside it are cut
    // before a whole character, never inside one.
    std::string name = "a";
    while (name.size() + 2 <= 255) name += "\xC3\xA9";
    const fs::path beside = common::freshNameBeside(fs::path("folder") / name, ".tmp");
    EXPECT_LE(beside.filename().string().size(), common::longestFileName);
    EXPECT_EQ(beside.parent_path(), fs::path("folder"));
    const std::string kept = beside.filename().string().substr(1, beside.filename().string().size() - 14);
    EXPECT_EQ(kept, name.substr(0, kept.size()));
    EXPECT_EQ(kept.size() % 2, 1u) << "cut inside a character";
    EXPECT_EQ(common::freshNameBeside("short", ".bak").filename().string().size(), 5u + 14u);
}

}  // namespace
