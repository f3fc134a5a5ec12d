#include "safe_output.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "console.h"
#include "path_links.h"

namespace fs = std::filesystem;

namespace romsplice {

namespace {

struct Output {
    std::string path;    // as the user named it, for messages
    fs::path target;     // the file that the output replaces, links followed
    fs::path temporary;  // empty for an output written directly
    std::FILE* stream = nullptr;
    bool complete = false;  // closed with all its bytes, waiting to be renamed
};

std::vector<Output>& outputs() {
    static std::vector<Output> list;
    return list;
}

void discardAtExit() { discardOutputs(); }

// A fresh name beside `target`: ".<name>.<8 hex digits>.tmp", created
// exclusively so that no existing file is ever opened.
std::FILE* createTemporary(const fs::path& target, fs::path& temporary, int& error) {
    static std::random_device entropy;
    static std::mt19937 generator(entropy());
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(generator()));
        std::string name(1, '.');
        name += target.filename().string();
        name += suffix;
        temporary = target.parent_path() / name;
        errno = 0;
#ifdef _WIN32
        // The Windows C runtime knows no exclusive-create mode; the name is
        // random and checked first, which serves the same end here.
        std::error_code taken;
        if (fs::exists(temporary, taken)) {
            error = EEXIST;
            continue;
        }
        if (std::FILE* file = std::fopen(temporary.string().c_str(), "wb")) return file;
#else
        if (std::FILE* file = std::fopen(temporary.string().c_str(), "wbx")) return file;
#endif
        error = errno;
        if (error != EEXIST) return nullptr;
    }
    return nullptr;
}

// On Windows the reserved device names (NUL, CON, PRN, AUX, COM1-9, LPT1-9,
// with any extension, in any folder) and \\.\ paths name devices wherever
// they appear, though the file system may report a regular file for them.
bool isWindowsDevice(const std::string& path) {
#ifdef _WIN32
    if (path.rfind("\\\\.\\", 0) == 0) return true;
    std::string stem = fs::path(path).filename().string();
    stem = stem.substr(0, stem.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
#else
    (void)path;
    return false;
#endif
}

}  // namespace

std::FILE* openOutput(const char* path, int& error) {
    // The list exists before the clean-up is registered, so that it is
    // destroyed only after the clean-up has run.
    static const bool cleanupRegistered = (outputs(), std::atexit(discardAtExit) == 0);
    (void)cleanupRegistered;

    Output output;
    output.path = path;
    std::error_code statusError;
    const fs::file_status status = fs::status(path, statusError);
    const bool exists = !statusError && fs::exists(status);

    if ((exists && !fs::is_regular_file(status)) || isWindowsDevice(path)) {
        errno = 0;
        output.stream = std::fopen(path, "wb");
        error = errno;
    } else {
        output.target = followLinks(path);
        if (exists) {
            // Opening without truncating asks the system whether the file
            // may be written, exactly as opening it in place would.
            errno = 0;
            std::FILE* probe = std::fopen(output.target.string().c_str(), "r+b");
            if (probe == nullptr) {
                error = errno;
                return nullptr;
            }
            std::fclose(probe);
        }
        output.stream = createTemporary(output.target, output.temporary, error);
        if (output.stream != nullptr && exists) {
            std::error_code ignored;  // the old mode is a courtesy, not a condition
            fs::permissions(output.temporary, status.permissions(), ignored);
        }
    }
    if (output.stream == nullptr) return nullptr;
    outputs().push_back(output);
    return output.stream;
}

bool finishOutput(std::FILE* file, bool complete, int& error) {
    for (Output& output : outputs()) {
        if (output.stream != file) continue;
        output.stream = nullptr;
        errno = 0;
        const bool flushed = std::fflush(file) == 0;
        if (!flushed) error = errno;
        errno = 0;
        const bool closed = std::fclose(file) == 0;
        if (flushed && !closed) error = errno;
        output.complete = complete && flushed && closed;
        if (!output.complete && !output.temporary.empty()) {
            std::error_code ignored;
            fs::remove(output.temporary, ignored);
            output.temporary.clear();
        }
        return flushed && closed;
    }
    error = EBADF;
    return false;
}

bool commitOutputs(std::string& failedPath, int& error) {
    for (Output& output : outputs()) {
        if (!output.complete || output.temporary.empty()) continue;
        // The file system's rename replaces an existing file on every
        // system (the C library's does not on Windows).
        std::error_code renameError;
        fs::rename(output.temporary, output.target, renameError);
        if (renameError) {
            error = renameError.value();
            failedPath = output.path;
            return false;
        }
        output.temporary.clear();
    }
    outputs().clear();
    return true;
}

void discardOutputs() {
    for (Output& output : outputs()) {
        if (output.stream != nullptr) {
            std::fclose(output.stream);
            output.stream = nullptr;
        }
        if (output.temporary.empty()) continue;
        std::error_code ignored;
        fs::remove(output.temporary, ignored);
        output.temporary.clear();
        if (output.complete) say("error: %s left as it was.\n", output.path.c_str());
    }
    outputs().clear();
}

}  // namespace romsplice
