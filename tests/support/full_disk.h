// Ways to make a program's writes fail half-way, as on a full disk: a limit
// on the size of every file the program writes (always available), and a
// small memory-backed file system mounted on a folder (where the tests may
// mount one, as root in CI).
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

// Runs `program` in `workingDir` with every file it writes limited to
// `limitBytes` (a multiple of 512): a write past the limit fails with "File
// too large", as a write onto a full disk fails.
ProgramRun runWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDir, long limitBytes);

// A tmpfs of `size` (such as "64k") mounted on the folder `folder`, which is
// created; unmounted when the object goes. `mounted` is false, with the
// system's reason, where the test may not mount one.
class SmallTmpfs {
public:
    SmallTmpfs(const std::string& folder, const char* size);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    std::string path;
    bool mounted = false;
    std::string reason;
};
