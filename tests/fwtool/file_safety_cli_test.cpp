// What split and link do to the files around them: names that reach the
// same file are refused before anything is touched, outputs are replaced
// whole or left exactly as they were (also when a write fails half-way),
// devices are written directly, and a failed file names the system's reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/full_disk.h"
#include "support/fwtool/romsplice_runs.h"

namespace fs = std::filesystem;

namespace {

const std::string unknownLines = "firmware: unknown\nbios:     unknown\nmenu:     unknown\n";

std::string loaded(const std::string& name, size_t bytes) {
    return "file: " + name + " loaded (" + std::to_string(bytes) + " bytes).\n";
}

std::string saved(const std::string& name, size_t bytes) {
    return "file: " + name + " saved (" + std::to_string(bytes) + " bytes).\n";
}

// What a split prints up to the menu save ("saved" comes for both files
// once both have their final names).
std::string splitUpToMenu(const std::string& image) {
    return bannerText() + loaded(image, imageBytes) + "firmware: unknown\nbios:     unknown\nmenu:     unknown\n";
}

// What a link prints up to the image save.
std::string linkUpToImage(size_t menuLength) {
    return bannerText() + loaded("bios.bin", biosBytes) + loaded("menu.gxb", menuLength) + unknownLines;
}

uint64_t fingerprint(const Bytes& bytes) {
    uint64_t hash = 14695981039346656037u;
    for (uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211u;
    return hash;
}

// Every name under a folder with what it is: a link and its target, a
// folder, or a file's mode, length and a fingerprint of its bytes. Equal
// pictures mean that no file changed, appeared or disappeared.
std::map<std::string, std::string> picture(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else {
            const Bytes bytes = readFile(entry.path());
            entries[name] = "file mode " + std::to_string(static_cast<int>(status.permissions())) + ", " +
                            std::to_string(bytes.size()) + " bytes, " + std::to_string(fingerprint(bytes));
        }
    }
    return entries;
}

// A scratch folder holding an image whose menu is `menuLength` bytes, the
// bios and menu files it splits into, and some names that lead to them.
struct FirmwareFolder {
    ScratchDir dir;
    Bytes bios = randomBytes(biosBytes, 70);
    Bytes menu;
    Bytes image;

    explicit FirmwareFolder(size_t menuLength = 100) : menu(randomBytes(menuLength, 71)), image(makeImage(bios, menu)) {
        writeFile(dir.file("fw.bin"), image);
        writeFile(dir.file("bios.bin"), randomBytes(biosBytes, 72));
        writeFile(dir.file("menu.gxb"), randomBytes(menuLength, 73));
        fs::create_directory(dir.file("sub"));
        fs::create_symlink("fw.bin", dir.file("link.bin"));
        fs::create_hard_link(dir.file("fw.bin"), dir.file("hard.bin"));
        fs::create_symlink("new.bin", dir.file("dangling"));
    }
};

}  // namespace

TEST(RomspliceSharedFiles, TwoRolesOnOneFileAreRefusedBeforeAnythingIsTouched) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        // One output replaces the input it is read from.
        {{"-s", "fw.bin", "-b", "fw.bin", "-m", "menu.gxb"},
         "error: firmware file 'fw.bin' and bios file 'fw.bin' are the same file."},
        {{"-s", "fw.bin", "-m", "fw.bin"}, "error: firmware file 'fw.bin' and menu file 'fw.bin' are the same file."},
        {{"-l", "bios.bin", "-b", "bios.bin"},
         "error: firmware file 'bios.bin' and bios file 'bios.bin' are the same file."},
        {{"-l", "menu.gxb"}, "error: firmware file 'menu.gxb' and menu file 'menu.gxb' are the same file."},
        // One output overwrites the other, whether it exists yet or not.
        {{"-s", "fw.bin", "-b", "x", "-m", "x"}, "error: bios file 'x' and menu file 'x' are the same file."},
        {{"-s", "fw.bin", "-b", "menu.gxb"}, "error: bios file 'menu.gxb' and menu file 'menu.gxb' are the same file."},
        // Both inputs of a link.
        {{"-l", "fw.bin", "-m", "bios.bin"}, "error: bios file 'bios.bin' and menu file 'bios.bin' are the same file."},
        // Other names of one file: spellings, a symbolic link, a hard link.
        {{"-s", "fw.bin", "-b", "./fw.bin"},
         "error: firmware file 'fw.bin' and bios file './fw.bin' are the same file."},
        {{"-s", "fw.bin", "-m", "link.bin"},
         "error: firmware file 'fw.bin' and menu file 'link.bin' are the same file."},
        {{"-s", "fw.bin", "-b", "hard.bin"},
         "error: firmware file 'fw.bin' and bios file 'hard.bin' are the same file."},
        {{"-s", "fw.bin", "-b", "sub/../menu.gxb"},
         "error: bios file 'sub/../menu.gxb' and menu file 'menu.gxb' are the same file."},
        // Files still to be created: through "..", through a dangling link.
        {{"-s", "fw.bin", "-b", "sub/../x", "-m", "x"},
         "error: bios file 'sub/../x' and menu file 'x' are the same file."},
        {{"-s", "fw.bin", "-b", "dangling", "-m", "new.bin"},
         "error: bios file 'dangling' and menu file 'new.bin' are the same file."},
    };
    for (const Case& c : cases) {
        // Wine shows a Windows program no dangling links.
        if (programsRunUnderWine() && c.arguments.back() == "new.bin") continue;
        SCOPED_TRACE(c.error);
        FirmwareFolder folder;
        const auto before = picture(folder.dir.path());
        const ProgramRun run = runRomsplice(c.arguments, folder.dir);
        EXPECT_EQ(run.status, failureStatus);
        EXPECT_EQ(run.output, bannerText() + c.error + "\n");
        EXPECT_EQ(picture(folder.dir.path()), before);
    }
}

TEST(RomspliceSharedFiles, DifferentFilesAndDevicesAreAccepted) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output;                // after the banner
        std::vector<std::string> written;  // names that the run adds or changes
    };
    const std::vector<Case> cases = {
        // The same name in different folders.
        {{"-s", "fw.bin", "-b", "sub/x", "-m", "x"},
         loaded("fw.bin", imageBytes) + "firmware: unknown\nbios:     unknown\nmenu:     unknown\n" +
             saved("sub/x", biosBytes) + saved("x", 100),
         {"sub/x", "x"}},
        // A device takes both outputs, or the image, and no file changes.
        {{"-s", "fw.bin", "-b", "/dev/null", "-m", "/dev/null"},
         loaded("fw.bin", imageBytes) + "firmware: unknown\nbios:     unknown\nmenu:     unknown\n" +
             saved("/dev/null", biosBytes) + saved("/dev/null", 100),
         {}},
        {{"-l", "/dev/null"},
         loaded("bios.bin", biosBytes) + loaded("menu.gxb", 100) + unknownLines + saved("/dev/null", imageBytes),
         {}},
    };
    for (const Case& c : cases) {
        // /dev/null is a Unix device; a Windows program does not know it.
        if (programsRunUnderWine() && c.written.empty()) continue;
        SCOPED_TRACE(c.arguments.back());
        FirmwareFolder folder;
        auto expected = picture(folder.dir.path());
        const ProgramRun run = runRomsplice(c.arguments, folder.dir);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, bannerText() + c.output);
        auto after = picture(folder.dir.path());
        for (const std::string& name : c.written) {
            EXPECT_EQ(after.count(name), 1u) << name;
            expected[name] = after[name];
        }
        EXPECT_EQ(after, expected) << "nothing else written, no temporary left";
    }
}

TEST(RomspliceSafeOutput, ExistingOutputsAreReplacedWhole) {
    if (programsRunUnderWine()) GTEST_SKIP() << "permission bits and symbolic links are Unix matters";
    FirmwareFolder folder;
    const ScratchDir& dir = folder.dir;
    // A longer older image with its own mode, and a link at the bios
    // output's name: the link is replaced, the file it leads to is kept.
    writeFile(dir.file("sub/old.bin"), randomBytes(imageBytes + 5000, 74));
    fs::permissions(dir.file("sub/old.bin"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFile(dir.file("sub/bios-target.bin"), Bytes(10, 0xEE));
    fs::create_symlink("sub/bios-target.bin", dir.file("bios-link.bin"));

    const ProgramRun split = runRomsplice({"-s", "fw.bin", "-b", "bios-link.bin", "-m", "menu.gxb"}, dir);
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.output, splitUpToMenu("fw.bin") + saved("bios-link.bin", biosBytes) + saved("menu.gxb", 100));
    EXPECT_FALSE(fs::is_symlink(dir.file("bios-link.bin")));
    EXPECT_EQ(readFile(dir.file("bios-link.bin")), folder.bios);
    EXPECT_EQ(readFile(dir.file("sub/bios-target.bin")), Bytes(10, 0xEE));
    EXPECT_EQ(readFile(dir.file("menu.gxb")), folder.menu);

    const Bytes linkedImage = makeImage(readFile(dir.file("bios.bin")), folder.menu);
    const ProgramRun link = runRomsplice({"-l", "sub/old.bin"}, dir);
    EXPECT_EQ(link.status, 0);
    EXPECT_EQ(link.output, linkUpToImage(100) + saved("sub/old.bin", imageBytes));
    EXPECT_EQ(readFile(dir.file("sub/old.bin")), linkedImage);
    EXPECT_EQ(fs::status(dir.file("sub/old.bin")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        names.push_back(entry.path().lexically_relative(dir.path()).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bios-link.bin", "bios.bin", "dangling", "fw.bin", "hard.bin",
                                               "link.bin", "menu.gxb", "sub", "sub/bios-target.bin", "sub/old.bin"}))
        << "no temporary left";
}

TEST(RomspliceSafeOutput, WriteFailingHalfWayLeavesEveryOutputAsItWas) {
    // Every file the program writes is limited to 40960 bytes: a bios file
    // (32768 bytes) fits, a menu of 100000 bytes or an image does not.
    constexpr long limit = 40960;
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool olderOutputs;   // bios.bin, menu.gxb and out.bin exist before the run
        std::string output;  // after what the action prints up to the failing save
    };
    const std::vector<Case> cases = {
        {"split, menu fails after the bios file is complete",
         {"-s", "fw.bin"},
         true,
         "error: couldnt save menu.gxb.\n"
         "error: cannot write 'menu.gxb': File too large\n"
         "error: bios.bin left as it was.\n"},
        {"split, no older files",
         {"-s", "fw.bin"},
         false,
         "error: couldnt save menu.gxb.\n"
         "error: cannot write 'menu.gxb': File too large\n"
         "error: bios.bin left as it was.\n"},
        {"link onto an older image",
         {"-l", "out.bin"},
         true,
         "error: couldnt save out.bin.\n"
         "error: cannot write 'out.bin': File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirmwareFolder folder(100000);
        if (c.olderOutputs) {
            writeFile(folder.dir.file("out.bin"), randomBytes(1000, 75));
        } else {
            fs::remove(folder.dir.file("bios.bin"));
            fs::remove(folder.dir.file("menu.gxb"));
        }
        if (c.arguments[0] == "-l") writeFile(folder.dir.file("menu.gxb"), folder.menu);
        const auto before = picture(folder.dir.path());
        const ProgramRun run = runRomspliceWithFileSizeLimit(c.arguments, folder.dir, limit);
        EXPECT_EQ(run.status, failureStatus);
        const std::string start = c.arguments[0] == "-s" ? splitUpToMenu("fw.bin") : linkUpToImage(100000);
        EXPECT_EQ(run.output, start + c.output);
        EXPECT_EQ(picture(folder.dir.path()), before);
    }
}

TEST(RomspliceSafeOutput, FullDiskLeavesEveryOutputAsItWas) {
    FirmwareFolder folder(300000);
    const SmallTmpfs disk(folder.dir.file("disk"), "256k");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason;
    if (programsRunUnderWine()) GTEST_SKIP() << "Wine hands a full disk to Windows programs as another error number";
    writeFile(disk.path + "/bios.bin", randomBytes(biosBytes, 76));
    writeFile(disk.path + "/menu.gxb", randomBytes(1000, 77));
    writeFile(disk.path + "/fw.bin", randomBytes(100000, 78));
    writeFile(folder.dir.file("menu.gxb"), folder.menu);
    const auto before = picture(disk.path);

    // The new bios file fits beside the older files; the menu does not.
    const ProgramRun split = runRomsplice({"-s", "fw.bin", "-b", "disk/bios.bin", "-m", "disk/menu.gxb"}, folder.dir);
    EXPECT_EQ(split.status, failureStatus);
    EXPECT_EQ(split.output, splitUpToMenu("fw.bin") +
                                "error: couldnt save disk/menu.gxb.\n"
                                "error: cannot write 'disk/menu.gxb': No space left on device\n"
                                "error: disk/bios.bin left as it was.\n");
    EXPECT_EQ(picture(disk.path), before);

    const ProgramRun link = runRomsplice({"-l", "disk/fw.bin"}, folder.dir);
    EXPECT_EQ(link.status, failureStatus);
    EXPECT_EQ(link.output, linkUpToImage(300000) +
                               "error: couldnt save disk/fw.bin.\n"
                               "error: cannot write 'disk/fw.bin': No space left on device\n");
    EXPECT_EQ(picture(disk.path), before);
}

TEST(RomspliceSafeOutput, OutputsThatCannotBeOpenedNameTheReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string output;  // after the banner
    };
    const std::vector<Case> cases = {
        {{"-l", "sub"},
         loaded("bios.bin", biosBytes) + loaded("menu.gxb", 100) + unknownLines +
             "error: couldnt save sub.\n"
             "error: cannot open 'sub': Is a directory\n"},
        {{"-s", "fw.bin", "-m", "missing/menu.gxb"},
         loaded("fw.bin", imageBytes) + "firmware: unknown\nbios:     unknown\n"
                                        "menu:     unknown\n"
                                        "error: couldnt save missing/menu.gxb.\n"
                                        "error: cannot open 'missing/menu.gxb': No such file or directory\n"
                                        "error: bios.bin left as it was.\n"},
    };
    for (const Case& c : cases) {
        // Windows says "Permission denied" where Unix says "Is a directory".
        if (programsRunUnderWine() && c.arguments.back() == "sub") continue;
        SCOPED_TRACE(c.arguments.back());
        FirmwareFolder folder;
        const auto before = picture(folder.dir.path());
        const ProgramRun run = runRomsplice(c.arguments, folder.dir);
        EXPECT_EQ(run.status, failureStatus);
        EXPECT_EQ(run.output, bannerText() + c.output);
        EXPECT_EQ(picture(folder.dir.path()), before);
    }
}
