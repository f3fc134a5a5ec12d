// A split's two outputs take their names together or not at all, "saved"
// is said only once they have them, and an image cut short is not split
// into a menu padded with zeros.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/fwtool/romsplice_runs.h"
#include "support/shell_runs.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names(const ScratchDir& dir) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
    return found;
}

const std::string infoLines = "firmware: unknown\nbios:     unknown\nmenu:     unknown\n";

TEST(RomspliceSplitCommit, FailedSecondRenamePutsTheFirstFileBack) {
    if (programsRunUnderWine() || !straceWorks()) GTEST_SKIP() << "needs strace to make the rename fail";
    ScratchDir dir;
    writeFile(dir.file("fw.bin"), makeImage(randomBytes(biosBytes, 81), randomBytes(100, 82)));
    writeFile(dir.file("bios.bin"), Bytes{1, 1});
    writeFile(dir.file("menu.gxb"), Bytes{2, 2});
    const std::string romsplice = shellQuoted(romsplicePath());
    // The second rename (the menu's) fails, as it does for another user's
    // file in a shared sticky folder. (LeakSanitizer cannot work under
    // ptrace: a sanitizer build leaves it out here.)
    const ProgramRun run = runShell(
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 "
        "-e inject=rename,renameat,renameat2:error=EACCES:when=2 " +
            romsplice + " -s fw.bin",
        dir.path().string());
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (524288 bytes).\n" + infoLines +
                              "error: couldnt save menu.gxb.\n"
                              "error: cannot replace 'menu.gxb': Permission denied\n"
                              "error: bios.bin left as it was.\n"
                              "error: menu.gxb left as it was.\n");
    EXPECT_EQ(readFile(dir.file("bios.bin")), (Bytes{1, 1}));
    EXPECT_EQ(readFile(dir.file("menu.gxb")), (Bytes{2, 2}));
    EXPECT_EQ(names(dir), (std::set<std::string>{"fw.bin", "bios.bin", "menu.gxb"}));
}

TEST(RomspliceSplitCommit, FailedPutBackSaysWhereTheOlderFileIsKept) {
    if (programsRunUnderWine() || !straceWorks()) GTEST_SKIP() << "needs strace to make the renames fail";
    ScratchDir dir;
    const Bytes bios = randomBytes(biosBytes, 87);
    writeFile(dir.file("fw.bin"), makeImage(bios, randomBytes(100, 88)));
    writeFile(dir.file("bios.bin"), Bytes{1, 1});
    writeFile(dir.file("menu.gxb"), Bytes{2, 2});
    const std::string trace = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" +
                              std::string("rename,renameat,renameat2,unlink,unlinkat -e inject=");
    // Every rename from the second on fails: the menu's, and putting the
    // bios file's older version back.
    const ProgramRun run =
        runShell(trace + "rename,renameat,renameat2:error=EIO:when=2+ " + shellQuoted(romsplicePath()) + " -s fw.bin",
                 dir.path().string());
    EXPECT_EQ(run.status, failureStatus);
    std::string backup;
    for (const std::string& name : names(dir)) {
        if (name.rfind(".bios.bin.", 0) == 0) backup = name;
    }
    ASSERT_FALSE(backup.empty()) << "the older bios file is kept";
    EXPECT_NE(run.output.find("error: bios.bin holds the new data: its older file could not be put back (Input/output "
                              "error) and is kept as " +
                              backup + ".\nerror: menu.gxb left as it was.\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("bios.bin left as it was"), std::string::npos) << run.output;
    EXPECT_EQ(readFile(dir.path() / backup), (Bytes{1, 1}));
    EXPECT_EQ(readFile(dir.file("bios.bin")), bios);
    EXPECT_EQ(readFile(dir.file("menu.gxb")), (Bytes{2, 2}));

    // A backup that cannot be removed after a successful split: both saved,
    // and a warning names it.
    fs::remove(dir.path() / backup);
    writeFile(dir.file("bios.bin"), Bytes{1, 1});
    const ProgramRun kept =
        runShell(trace + "unlink,unlinkat:error=EIO:when=1+ " + shellQuoted(romsplicePath()) + " -s fw.bin",
                 dir.path().string());
    EXPECT_EQ(kept.status, 0);
    std::string left;
    for (const std::string& name : names(dir)) {
        if (name.rfind(".bios.bin.", 0) == 0) left = name;
    }
    ASSERT_FALSE(left.empty());
    EXPECT_NE(kept.output.find("file: menu.gxb saved (100 bytes).\nwarning: cannot remove the backup file '" + left +
                               "': Input/output error.\n"),
              std::string::npos)
        << kept.output;
}

TEST(RomspliceSplitCommit, ImageCutInsideItsMenuIsRefusedWithBothLengths) {
    ScratchDir dir;
    Bytes image = makeImage(randomBytes(biosBytes, 83), randomBytes(10000, 84));
    image.resize(menuAt + 7228);  // cut 2772 bytes into the menu
    writeFile(dir.file("fw.bin"), image);
    const ProgramRun run = runRomsplice({"-s", "fw.bin"}, dir);
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output, bannerText() + "file: fw.bin loaded (40000 bytes).\n" + infoLines +
                              "error: fw.bin states a menu of 10000 bytes, but the file holds only 7228 bytes of it.\n"
                              "error: bios.bin left as it was.\n");
    EXPECT_EQ(names(dir), (std::set<std::string>{"fw.bin"}));

    // Cut right behind its menu, the image splits as before.
    Bytes whole = makeImage(randomBytes(biosBytes, 83), randomBytes(7228, 84));
    whole.resize(menuAt + 7228);
    writeFile(dir.file("fw.bin"), whole);
    EXPECT_EQ(runRomsplice({"-s", "fw.bin"}, dir).status, 0);
    EXPECT_EQ(fs::file_size(dir.file("menu.gxb")), 7228u);
}

TEST(RomspliceSplitCommit, FolderNamedAsAnOutputSavesNothing) {
    ScratchDir dir;
    writeFile(dir.file("fw.bin"), makeImage(randomBytes(biosBytes, 85), randomBytes(100, 86)));
    fs::create_directory(dir.path() / "d");
    const ProgramRun run = runRomsplice({"-s", "fw.bin", "-b", "b2.bin", "-m", "d"}, dir);
    EXPECT_EQ(run.status, failureStatus);
    EXPECT_EQ(run.output.find("saved"), std::string::npos) << run.output;
    // Windows says "Permission denied" where Unix says "Is a directory".
    EXPECT_NE(run.output.find(programsRunUnderWine() ? "error: cannot open 'd': "
                                                     : "error: cannot open 'd': Is a directory\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(names(dir), (std::set<std::string>{"fw.bin", "d"}));
}

}  // namespace
