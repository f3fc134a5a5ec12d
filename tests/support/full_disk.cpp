#include "support/full_disk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

ProgramRun runWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingDir, long limitBytes) {
    // The shell sets the limit (in 512-byte blocks) and ignores the signal
    // that would otherwise end the program at the limit; both carry over
    // into the program it then becomes.
    const std::string script =
        "ulimit -f " + std::to_string(limitBytes / 512) + " && trap '' XFSZ && exec \"$0\" \"$@\"";
    std::vector<std::string> shellArguments = {"-c", script, program};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return runProgram("/bin/sh", shellArguments, workingDir);
}

SmallTmpfs::SmallTmpfs(const std::string& folder, const char* size) : path(folder) {
    std::filesystem::create_directory(path);
    const std::string options = std::string("size=") + size;
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted) reason = std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
}
