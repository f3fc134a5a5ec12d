/*
 * Identifies the process's standard output by file identity and checks it when the process ends.
 * isStandardOutput compares descriptor 1's device and inode (on Windows, the volume and file
 * index, for disk files only) with those of the named path; noteStandardOutputWrite keeps the
 * first write failure's errno for the handler that checkStandardOutputAtExit registers.
 */
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <filesystem>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace common {

namespace {

// The errno of the first failed write seen by noteStandardOutputWrite: 0 until then, and never
// overwritten once set.
int firstWriteError = 0;
const char* checkedProgram = "";
int checkedFailureStatus = 1;

// Runs at exit. A failed flush reports its own errno, and an error flag left by an earlier write
// reports the recorded reason. Only a clean stream has descriptor 1 closed, so a write error that
// the system reports late still surfaces.
void closeStandardOutput() {
    errno = 0;
    int error = 0;
    if (std::fflush(stdout) != 0) {
        error = errno != 0 ? errno : EIO;
    } else if (std::ferror(stdout)) {
        error = firstWriteError != 0 ? firstWriteError : EIO;
    } else {
        errno = 0;
#ifdef _WIN32
        const bool closed = _close(1) == 0;
#else
        const bool closed = close(1) == 0;
#endif
        // A standard output that was never open is nothing to report.
        if (!closed && errno != EBADF) error = errno != 0 ? errno : EIO;
    }
    if (error == 0) return;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", checkedProgram, std::strerror(error));
    std::fflush(stderr);
    // _Exit ends the process at once, without running the remaining atexit handlers or flushing
    // the streams again, so the failure status stands.
    std::_Exit(checkedFailureStatus);
}

}  // namespace

bool standardOutputIsTerminal() {
#ifdef _WIN32
    return _isatty(1) != 0;
#else
    return isatty(1) != 0;
#endif
}

void noteStandardOutputWrite() {
    if (firstWriteError == 0 && std::ferror(stdout)) firstWriteError = errno != 0 ? errno : EIO;
}

void checkStandardOutputAtExit(const char* program, int failureStatus) {
    checkedProgram = program;
    checkedFailureStatus = failureStatus;
    std::atexit(closeStandardOutput);
}

#ifdef _WIN32

namespace {

bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& facts) {
    // Only disk files have an identity to compare: a console or pipe handle gives false.
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &facts) != 0;
}

}  // namespace

bool isStandardOutput(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION standardFacts{};
    if (!identityOf(GetStdHandle(STD_OUTPUT_HANDLE), standardFacts)) return false;
    const HANDLE file = CreateFileW(std::filesystem::path(path).wstring().c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION pathFacts{};
    const bool known = identityOf(file, pathFacts);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return known && pathFacts.dwVolumeSerialNumber == standardFacts.dwVolumeSerialNumber &&
           pathFacts.nFileIndexHigh == standardFacts.nFileIndexHigh &&
           pathFacts.nFileIndexLow == standardFacts.nFileIndexLow;
}

bool isPipe(const std::string&) { return false; }

#else

bool isStandardOutput(const std::string& path) {
    struct stat standard {};
    struct stat named {};
    if (fstat(1, &standard) != 0 || stat(path.c_str(), &named) != 0) return false;
    return standard.st_dev == named.st_dev && standard.st_ino == named.st_ino;
}

bool isPipe(const std::string& path) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0) return false;
    return S_ISFIFO(facts.st_mode) || S_ISSOCK(facts.st_mode);
}

#endif

}  // namespace common
