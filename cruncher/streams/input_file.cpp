#include "streams/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

InputLoad failure(InputLoadResult result, int error = 0, size_t expected = 0) {
    return InputLoad{result, error, expected};
}

// The size of an open regular file, or -1 for anything else.
long long regularFileSize(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 facts {};
    if (_fstat64(_fileno(file), &facts) != 0 || (facts.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
    struct stat facts {};
    if (fstat(fileno(file), &facts) != 0 || !S_ISREG(facts.st_mode)) return -1;
#endif
    return static_cast<long long>(facts.st_size);
}

}  // namespace

InputLoad readInputStream(std::FILE* file, long long expected, size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (expected > static_cast<long long>(limit)) return failure(InputLoadResult::tooLarge);
    if (expected > 0) bytes.reserve(static_cast<size_t>(expected));
    constexpr size_t block = 1 << 16;
    for (;;) {
        const size_t had = bytes.size();
        // One byte past the limit tells a stream of exactly the limit from a longer one.
        const size_t want = std::min(block, limit + 1 - had);
        bytes.resize(had + want);
        errno = 0;
        const size_t got = std::fread(bytes.data() + had, 1, want, file);
        bytes.resize(had + got);
        if (std::ferror(file)) return failure(InputLoadResult::readFailed, errno != 0 ? errno : EIO);
        if (bytes.size() > limit) return failure(InputLoadResult::tooLarge);
        if (got < want && std::feof(file)) break;
    }
    if (expected >= 0 && bytes.size() != static_cast<size_t>(expected)) {
        return failure(InputLoadResult::changed, 0, static_cast<size_t>(expected));
    }
    return InputLoad{};
}

InputLoad readInputFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (std::string(path) == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        // Read from wherever it stands: its size says nothing of what is left.
        return readInputStream(stdin, -1, limit, bytes);
    }
    // A folder opens like a file on some systems but has no bytes to read.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return failure(InputLoadResult::openFailed, EISDIR);
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return failure(InputLoadResult::openFailed, errno != 0 ? errno : ENOENT);
    const InputLoad load = readInputStream(file, regularFileSize(file), limit, bytes);
    std::fclose(file);
    return load;
}
