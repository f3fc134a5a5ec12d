// Which output paths are the process's own standard output, and which are pipes.
#include "common/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_files.h"

namespace {

// Points descriptor 1 at another file for the life of the object.
class StandardOutputRedirect {
public:
    // dup(1) keeps a second descriptor to the current standard output so the destructor can
    // restore it; dup2 then makes descriptor 1 share the caller's open file, which the caller
    // still owns and closes.
    explicit StandardOutputRedirect(int descriptor) : saved(dup(1)) { dup2(descriptor, 1); }
    ~StandardOutputRedirect() {
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

TEST(StandardOutput, RecognisedThroughAnyNameOfTheSameFile) {
    ScratchDir dir;
    writeFile(dir.file("log"), Bytes{});
    writeFile(dir.file("other"), Bytes{});
    const int descriptor = open(dir.file("log").c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    bool named = false, throughDevice = false, other = true;
    {
        StandardOutputRedirect redirect(descriptor);
        named = common::isStandardOutput(dir.file("log"));
        throughDevice = common::isStandardOutput("/dev/stdout");
        other = common::isStandardOutput(dir.file("other"));
    }
    close(descriptor);
    // The results are checked only after the redirect has ended, so any failure message reaches
    // the real standard output instead of the log file.
    EXPECT_TRUE(named);
    EXPECT_TRUE(throughDevice);
    EXPECT_FALSE(other);
    EXPECT_FALSE(common::isStandardOutput(dir.file("missing")));
}

TEST(StandardOutput, PipesAreToldFromFiles) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Naming the write end through /dev/fd must resolve to the pipe itself, so the check runs
    // while both ends are still open.
    EXPECT_TRUE(common::isPipe("/dev/fd/" + std::to_string(ends[1])));
    close(ends[0]);
    close(ends[1]);
    ScratchDir dir;
    writeFile(dir.file("file"), Bytes{1});
    EXPECT_FALSE(common::isPipe(dir.file("file")));
    // A character device is neither a regular file nor a pipe, so it must not count.
    EXPECT_FALSE(common::isPipe("/dev/null"));
    EXPECT_FALSE(common::isPipe(dir.file("missing")));
}

}  // namespace
