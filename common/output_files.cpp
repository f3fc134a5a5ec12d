#include "output_files.h"

#include <cerrno>
#include <system_error>

#include "device_names.h"
#include "interrupt_cleanup.h"
#include "path_links.h"
#include "temporary_file.h"

namespace fs = std::filesystem;

namespace common {

namespace {

// Keeps the file at `target` under a fresh backup name beside it: a hard
// link where the file system allows one, else a copy. Empty on failure.
fs::path keepBackup(const fs::path& target, std::error_code& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path backup = freshNameBeside(target, ".bak");
        error.clear();
        fs::create_hard_link(target, backup, error);
        if (!error) return backup;
        if (error == std::errc::file_exists) continue;
        error.clear();
        if (fs::copy_file(target, backup, fs::copy_options::none, error) && !error) return backup;
        if (error == std::errc::file_exists) continue;
        std::error_code ignored;
        fs::remove(backup, ignored);
        return {};
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

}  // namespace

OutputFiles::OutputFiles() { installInterruptCleanup(); }

OutputFiles::~OutputFiles() { discard(); }

std::FILE* OutputFiles::open(const std::string& path, int& error) {
    Output output;
    output.path = path;
    std::error_code statusError;
    const fs::file_status status = fs::status(path, statusError);
    const bool exists = !statusError && fs::exists(status);

    if ((exists && !fs::is_regular_file(status)) || isWindowsDeviceName(path)) {
        errno = 0;
        output.stream = std::fopen(path.c_str(), "wb");
        error = errno != 0 ? errno : EIO;
    } else {
        output.target = followLinks(path);
        // A file that its owner may not write is protected: it is kept, for
        // root as for any user.
        if (exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
            error = EACCES;
            return nullptr;
        }
        if (exists) {
            // Opening without truncating asks the system whether the file
            // may be written, exactly as opening it in place would.
            errno = 0;
            std::FILE* probe = std::fopen(output.target.string().c_str(), "r+b");
            if (probe == nullptr) {
                error = errno != 0 ? errno : EACCES;
                return nullptr;
            }
            std::fclose(probe);
        }
        // An interrupt waits until the new file is registered for removal.
        InterruptShield shield;
        output.stream = createTemporaryBeside(output.target, output.temporary, error);
        if (output.stream != nullptr) {
            output.registration = registerTemporary(output.temporary.string());
            if (exists) {
                std::error_code ignored;  // the old mode is a courtesy, not a condition
                fs::permissions(output.temporary, status.permissions(), ignored);
            }
        }
    }
    if (output.stream == nullptr) return nullptr;
    outputs.push_back(output);
    return outputs.back().stream;
}

bool OutputFiles::finish(std::FILE* file, bool complete, int& error) {
    for (Output& output : outputs) {
        if (output.stream != file || file == nullptr) continue;
        output.stream = nullptr;
        const bool flushed = flushToDisk(file, error);
        errno = 0;
        const bool closed = std::fclose(file) == 0;
        if (flushed && !closed) error = errno != 0 ? errno : EIO;
        output.complete = complete && flushed && closed;
        if (!output.complete) removeTemporary(output);
        return flushed && closed;
    }
    error = EBADF;
    return false;
}

bool OutputFiles::commit(std::string& failedPath, int& error) {
    // An interrupt waits until every output has its final name, or every
    // older file is back.
    InterruptShield shield;

    size_t last = outputs.size();
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].complete && !outputs[i].temporary.empty()) last = i;
    }
    struct Placed {
        size_t index;
        fs::path backup;  // empty when no older file was there
    };
    std::vector<Placed> placed;
    const auto rollBack = [&] {
        for (auto entry = placed.rbegin(); entry != placed.rend(); ++entry) {
            const fs::path& target = outputs[entry->index].target;
            outputs[entry->index].restored = true;
            std::error_code ignored;
            if (entry->backup.empty()) {
                fs::remove(target, ignored);
            } else {
                fs::rename(entry->backup, target, ignored);
            }
        }
    };

    for (size_t i = 0; i < outputs.size(); ++i) {
        Output& output = outputs[i];
        if (!output.complete || output.temporary.empty()) continue;
        std::error_code renameError;
        fs::path backup;
        // The last rename of the set is never undone: its older file needs
        // no backup.
        if (i != last && fs::exists(output.target, renameError)) {
            backup = keepBackup(output.target, renameError);
            if (backup.empty()) {
                error = renameError ? renameError.value() : EIO;
                failedPath = output.path;
                rollBack();
                return false;
            }
        }
        renameError.clear();
        // The file system's rename replaces an existing file on every
        // system (the C library's does not on Windows).
        fs::rename(output.temporary, output.target, renameError);
        if (renameError) {
            error = renameError.value();
            failedPath = output.path;
            std::error_code ignored;
            if (!backup.empty()) fs::remove(backup, ignored);
            rollBack();
            return false;
        }
        forgetTemporary(output.registration);
        output.registration = -1;
        output.temporary.clear();
        placed.push_back({i, backup});
    }
    for (const Placed& entry : placed) {
        std::error_code ignored;
        if (!entry.backup.empty()) fs::remove(entry.backup, ignored);
        syncFolderOf(outputs[entry.index].target);
    }
    outputs.clear();
    return true;
}

std::vector<std::string> OutputFiles::discard() {
    std::vector<std::string> dropped;
    for (Output& output : outputs) {
        if (output.stream != nullptr) {
            std::fclose(output.stream);
            output.stream = nullptr;
        }
        if (output.complete && (output.restored || !output.temporary.empty())) dropped.push_back(output.path);
        removeTemporary(output);
    }
    outputs.clear();
    return dropped;
}

void OutputFiles::removeTemporary(Output& output) {
    if (output.temporary.empty()) return;
    std::error_code ignored;
    fs::remove(output.temporary, ignored);
    forgetTemporary(output.registration);
    output.registration = -1;
    output.temporary.clear();
}

}  // namespace common
