#include "streams/whole_file_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string reasonOf(int error, const char* fallback) { return error != 0 ? std::strerror(error) : fallback; }

}  // namespace

std::string readFileStart(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return std::strerror(EISDIR);
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) return reasonOf(errno, "cannot be opened");
    constexpr size_t block = 1 << 16;
    while (bytes.size() < limit) {
        const size_t want = std::min(block, limit - bytes.size());
        const size_t had = bytes.size();
        bytes.resize(had + want);
        errno = 0;
        file.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(want));
        bytes.resize(had + static_cast<size_t>(file.gcount()));
        if (file.bad()) return reasonOf(errno, "read error");
        if (file.eof()) break;
    }
    return "";
}

std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    const std::string fault = readFileStart(path, limit + 1, bytes);
    if (!fault.empty()) return fault;
    if (bytes.size() > limit) return "larger than " + std::to_string(limit) + " bytes";
    return "";
}
