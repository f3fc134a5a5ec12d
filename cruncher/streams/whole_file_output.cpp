#include "streams/whole_file_output.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "streams/open_modes.h"

namespace fs = std::filesystem;

namespace {

// A name beside `target` that no file has yet: ".<name>.<random>.tmp".
std::string temporaryNameBeside(const fs::path& target) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        std::string name(1, '.');
        name.append(target.filename().string()).append(suffix);
        const fs::path candidate = target.parent_path() / name;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate.string();
    }
    return "";
}

}  // namespace

WholeFileOutput::WholeFileOutput(std::string path) : finalPath(std::move(path)) {}

WholeFileOutput::~WholeFileOutput() { discard(); }

bool WholeFileOutput::open(fwriter& writer) {
    std::error_code error;
    fs::path target = finalPath;
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        direct = true;
    } else if (fs::is_symlink(fs::symlink_status(target, error))) {
        // Replace what the link leads to, not the link itself.
        target = fs::weakly_canonical(target, error);
        if (error) target = finalPath;
    }
    if (direct) {
        if (writer.open(finalPath.c_str(), openWrite) < 0) {
            systemError = writer.lastError();
            return false;
        }
        openedWriter = &writer;
        return true;
    }
    finalPath = target.string();
    // An existing file that may not be written stays as it is, as it would
    // if it were opened for writing in place.
    if (fs::exists(target, error)) {
        errno = 0;
        std::FILE* existing = std::fopen(finalPath.c_str(), "ab");
        if (existing == nullptr) {
            systemError = errno != 0 ? errno : EACCES;
            return false;
        }
        std::fclose(existing);
    }
    temporaryPath = temporaryNameBeside(target);
    if (temporaryPath.empty() || writer.open(temporaryPath.c_str(), openWrite) < 0) {
        systemError = temporaryPath.empty() ? EEXIST : writer.lastError();
        temporaryPath.clear();
        return false;
    }
    openedWriter = &writer;
    return true;
}

bool WholeFileOutput::commit(fwriter& writer) {
    if (writer.flush() < 0 || writer.state() != 0 || writer.close() < 0) {
        systemError = writer.lastError() != 0 ? writer.lastError() : EIO;
        writer.close();
        discard();
        return false;
    }
    if (direct) {
        committed = true;
        return true;
    }
    std::error_code error;
    const fs::file_status old = fs::status(finalPath, error);
    if (fs::exists(old)) fs::permissions(temporaryPath, old.permissions(), error);
    error.clear();
    fs::rename(temporaryPath, finalPath, error);
    if (error) {
        systemError = error.value();
        discard();
        return false;
    }
    committed = true;
    return true;
}

void WholeFileOutput::discard() {
    if (committed || temporaryPath.empty()) return;
    // Some systems cannot remove a file that is still open.
    if (openedWriter != nullptr) openedWriter->close();
    std::error_code ignored;
    fs::remove(temporaryPath, ignored);
    temporaryPath.clear();
}
