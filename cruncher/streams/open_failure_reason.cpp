/*
 * Finds the reason an open failed by first checking for a directory, then repeating the fopen and
 * turning its errno into the system's text.
 */
#include "streams/open_failure_reason.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::string openFailureReason(const char* path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return systemErrorText(EISDIR);
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file != nullptr) {
        std::fclose(file);
        return "it could not be read";
    }
    // A failed open that set no errno is reported as a missing file.
    return systemErrorText(errno != 0 ? errno : ENOENT);
}

std::string systemErrorText(int error) { return std::strerror(error != 0 ? error : EIO); }
