/*
 * Creates a temporary file beside a target under a random name, pushes a stream's bytes to the
 * disk, and makes renames in a folder durable. createTemporaryBeside asks freshNameBeside for a
 * name, built from randomSuffix and shortened, and passes it to createExclusively, retrying while
 * the name is taken. A caller writes the file, calls flushToDisk before renaming it, and calls
 * syncFolderOf after. The hex digits come from nameSource when a test has set it, and otherwise
 * from one generator that is seeded once and shared by every call.
 */
#include "temporary_file.h"

#include <cerrno>
#include <random>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace common {

namespace {

uint32_t (*nameSource)() = nullptr;

std::string randomSuffix(const char* ending) {
    static std::random_device entropy;
    static std::mt19937 generator(entropy());
    const uint32_t digits = nameSource != nullptr ? nameSource() : static_cast<uint32_t>(generator());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%s", static_cast<unsigned>(digits), ending);
    return suffix;
}

// The first bytes of `name`, at most `limit`, never ending inside a UTF-8
// character (a continuation byte is 10xxxxxx).
std::string shortened(const std::string& name, size_t limit) {
    if (name.size() <= limit) return name;
    // Stepping back from a continuation byte at `limit` drops its whole character: for "abcé" (é
    // is C3 A9) and a limit of 4, name[4] is A9, so end becomes 3 and "abc" is kept.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// Creates `path` only when no file of that name exists, for writing.
std::FILE* createExclusively(const fs::path& path, int& error) {
#ifdef _WIN32
    // Others may read and delete it while it is open: the interrupt
    // clean-up removes it from another thread.
    const HANDLE handle = CreateFileW(path.wstring().c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Windows codes become errno values so that callers test for EEXIST the same way on both
        // systems; createTemporaryBeside retries only on EEXIST.
        error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST
                : code == ERROR_ACCESS_DENIED                             ? EACCES
                : code == ERROR_PATH_NOT_FOUND                            ? ENOENT
                                                                          : EIO;
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        error = EIO;
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = errno != 0 ? errno : EIO;
        _close(descriptor);
        DeleteFileW(path.wstring().c_str());
    }
    return file;
#else
    // O_EXCL makes creation fail with EEXIST when any entry of that name exists, a symbolic link
    // included; the process umask narrows 0666.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    // This call created the file, so it is removed rather than left behind with no stream open on
    // it.
    if (file == nullptr) {
        error = errno;
        ::close(descriptor);
        ::unlink(path.c_str());
    }
    return file;
#endif
}

}  // namespace

void useNameSourceForTests(uint32_t (*source)()) { nameSource = source; }

fs::path freshNameBeside(const fs::path& target, const char* suffix) {
    const std::string ending = randomSuffix(suffix);
    std::string name(1, '.');
    // With ".tmp" the ending is 13 bytes, so the name part may have 255 - 1 - 13 = 241 bytes, and
    // the dot, the name and the ending together stay within 255.
    name += shortened(target.filename().string(), longestFileName - 1 - ending.size());
    name += ending;
    return target.parent_path() / name;
}

std::FILE* createTemporaryBeside(const fs::path& target, fs::path& temporary, int& error) {
    constexpr int attempts = 100;
    // Preset so that 100 collisions in a row report EEXIST.
    error = EEXIST;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        temporary = freshNameBeside(target, ".tmp");
        // Cleared because the Windows path reads errno after _fdopen and must not see a stale
        // value.
        errno = 0;
        if (std::FILE* file = createExclusively(temporary, error)) return file;
        // Any other error, such as a missing folder, would repeat with every name.
        if (error != EEXIST) break;
    }
    temporary.clear();
    return nullptr;
}

bool flushToDisk(std::FILE* file, int& error) {
    errno = 0;
    if (std::fflush(file) != 0) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle)) {
        error = EIO;
        return false;
    }
#else
    const int descriptor = fileno(file);
    struct stat facts {};
    // Only regular files are synced; fsync on a pipe or terminal would fail.
    if (fstat(descriptor, &facts) != 0 || (S_ISREG(facts.st_mode) && fsync(descriptor) != 0)) {
        error = errno != 0 ? errno : EIO;
        return false;
    }
#endif
    return true;
}

int syncFolderOf(const fs::path& path) {
#ifndef _WIN32
    fs::path folder = path.parent_path();
    // A bare file name lies in the current folder, and its parent path is empty.
    if (folder.empty()) folder = ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno != 0 ? errno : EIO;
    int error = fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    // Some file systems cannot sync a folder: they keep renames as they can.
    if (error == EINVAL) error = 0;
    return error;
#else
    (void)path;
    return 0;
#endif
}

}  // namespace common
