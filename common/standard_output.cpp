#include "standard_output.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <sys/stat.h>
#endif

namespace common {

#ifdef _WIN32

namespace {

bool identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& facts) {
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
