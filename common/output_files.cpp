#include "output_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "device_names.h"
#include "interrupt_cleanup.h"
#include "standard_output.h"
#include "temporary_file.h"

namespace fs = std::filesystem;

namespace common {

namespace {

// Keeps what is at `target` under a fresh backup name beside it: a hard
// link where the file system allows one (of the link itself when `target`
// is a symbolic link), else a copy. Empty on failure.
fs::path keepBackup(const fs::path& target, std::error_code& error) {
    const bool isLink = fs::is_symlink(fs::symlink_status(target, error));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path backup = freshNameBeside(target, ".bak");
        error.clear();
        fs::create_hard_link(target, backup, error);
        if (!error) return backup;
        if (error == std::errc::file_exists) continue;
        error.clear();
        if (isLink) {
            fs::copy_symlink(target, backup, error);
            if (!error) return backup;
        } else if (fs::copy_file(target, backup, fs::copy_options::none, error) && !error) {
            return backup;
        }
        if (error == std::errc::file_exists) continue;
        std::error_code ignored;
        fs::remove(backup, ignored);
        return {};
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

// A stream on a duplicate of descriptor 1: written at the standard
// output's offset and in its mode, closed without closing descriptor 1.
std::FILE* openStandardOutput(int& error) {
    std::fflush(stdout);  // what the program printed there comes first
#ifdef _WIN32
    const int descriptor = _dup(1);
    if (descriptor < 0) {
        error = errno != 0 ? errno : EBADF;
        return nullptr;
    }
    _setmode(descriptor, _O_BINARY);
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = errno != 0 ? errno : EIO;
        _close(descriptor);
    }
#else
    const int descriptor = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0) {
        error = errno != 0 ? errno : EBADF;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        error = errno != 0 ? errno : EIO;
        ::close(descriptor);
    }
#endif
    return file;
}

std::string reasonText(int error) { return std::strerror(error); }

// Why no new file can be made beside `target` (0 when one can): its folder
// is missing, not a folder, or may not be written.
int folderRefusal(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
#ifdef _WIN32
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) return ENOENT;
    return fs::is_directory(status) ? 0 : ENOTDIR;
#else
    errno = 0;
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    return errno != 0 ? errno : EACCES;
#endif
}

// Removes `path`, trying a second time after a passing failure of the file
// system. A file that is gone already counts as removed.
std::error_code removeWithRetry(const fs::path& path) {
    std::error_code error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        error.clear();
        fs::remove(path, error);
        if (!error) break;
    }
    return error;
}

}  // namespace

OutputFiles::OutputFiles(bool dashIsStandardOutput) : dashIsStandardOutput(dashIsStandardOutput) {
    installInterruptCleanup();
}

OutputFiles::~OutputFiles() { discard(); }

int OutputFiles::prepare(const std::string& path, int& error) {
    Output output;
    output.path = path;
    output.target = path;
    if (dashIsStandardOutput && path == "-") {
        output.kind = Kind::standardOutput;
        outputs.push_back(output);
        return static_cast<int>(outputs.size()) - 1;
    }
    // What is at the name, and where a link there leads. A name that the
    // system cannot look up for another reason than its absence is refused:
    // an older file there could not be checked.
    std::error_code statusError;
    const fs::file_status own = fs::symlink_status(path, statusError);  // the name itself
    if (statusError && statusError != std::errc::no_such_file_or_directory &&
        statusError != std::errc::not_a_directory) {
        error = statusError.value();
        return -1;
    }
    const fs::file_status status = fs::is_symlink(own) ? fs::status(path, statusError) : own;  // links followed
    const bool exists = !statusError && fs::exists(status);

    if (isStandardOutput(path)) {
        output.kind = Kind::standardOutput;
    } else if ((exists && !fs::is_regular_file(status)) || isWindowsDeviceName(path)) {
        output.kind = Kind::direct;
    } else if (fs::is_regular_file(own)) {
        // A file that its owner may not write is protected: it is kept, for
        // root as for any user.
        if ((own.permissions() & fs::perms::owner_write) == fs::perms::none) {
            error = EACCES;
            return -1;
        }
        // Opening without truncating asks the system whether the file may
        // be written, exactly as opening it in place would.
        errno = 0;
        std::FILE* probe = std::fopen(path.c_str(), "r+b");
        if (probe == nullptr) {
            error = errno != 0 ? errno : EACCES;
            return -1;
        }
        std::fclose(probe);
        output.carryMode = true;
        output.mode = own.permissions();
    }
    // A symbolic link at the name (to a regular file, or to nothing) is
    // replaced: what it points at is never written. The temporary is made
    // later, in the name's folder: a folder that is missing or may not be
    // written is refused now, as creating the file would refuse it.
    if (output.kind == Kind::replaced) {
        if (const int folderError = folderRefusal(output.target)) {
            error = folderError;
            return -1;
        }
    }
    outputs.push_back(output);
    return static_cast<int>(outputs.size()) - 1;
}

std::FILE* OutputFiles::create(int number, int& error) {
    if (number < 0 || static_cast<size_t>(number) >= outputs.size() || outputs[number].created) {
        error = EBADF;
        return nullptr;
    }
    Output& output = outputs[number];
    output.created = true;
    switch (output.kind) {
        case Kind::standardOutput: output.stream = openStandardOutput(error); break;
        case Kind::direct:
            errno = 0;
            output.stream = std::fopen(output.path.c_str(), "wb");
            if (output.stream == nullptr) error = errno != 0 ? errno : EIO;
            break;
        case Kind::replaced: {
            // An interrupt waits until the new file is registered for removal.
            InterruptShield shield;
            output.stream = createTemporaryBeside(output.target, output.temporary, error);
            if (output.stream != nullptr) {
                output.registration = registerTemporary(output.temporary.string());
                if (output.carryMode) {
                    std::error_code ignored;  // the old mode is a courtesy, not a condition
                    fs::permissions(output.temporary, output.mode, ignored);
                }
            }
            break;
        }
    }
    return output.stream;
}

std::FILE* OutputFiles::open(const std::string& path, int& error) {
    const int number = prepare(path, error);
    return number < 0 ? nullptr : create(number, error);
}

bool OutputFiles::finish(std::FILE* file, bool complete, int& error) {
    for (Output& output : outputs) {
        if (output.stream != file || file == nullptr) continue;
        output.stream = nullptr;
        bool flushed = true;
        if (output.kind == Kind::standardOutput) {
            // The standard output is the caller's: written out, not synced.
            errno = 0;
            flushed = std::fflush(file) == 0;
            if (!flushed) error = errno != 0 ? errno : EIO;
        } else {
            flushed = flushToDisk(file, error);
        }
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
            Output& output = outputs[entry->index];
            std::error_code putBack;
            // A second try, for a passing failure of the file system.
            for (int attempt = 0; attempt < 2; ++attempt) {
                putBack.clear();
                if (entry->backup.empty()) {
                    fs::remove(output.target, putBack);
                } else {
                    fs::rename(entry->backup, output.target, putBack);
                }
                if (!putBack) break;
            }
            if (putBack) {
                // The new file stays at the name; the older one stays kept.
                output.stranded = true;
                output.olderKeptAs = entry->backup.string();
                output.strandError = putBack.value();
            } else {
                output.restored = true;
            }
        }
    };

    for (size_t i = 0; i < outputs.size(); ++i) {
        Output& output = outputs[i];
        if (!output.complete || output.temporary.empty()) continue;
        std::error_code renameError;
        fs::path backup;
        // The last rename of the set is never undone: its older file needs
        // no backup. A link at the name is kept as a link. When the name
        // cannot be looked up, nothing is replaced: its older file could
        // not be put back.
        const fs::file_status own = fs::symlink_status(output.target, renameError);
        if (renameError && renameError != std::errc::no_such_file_or_directory) {
            error = renameError.value();
            failedPath = output.path;
            rollBack();
            return false;
        }
        renameError.clear();
        if (i != last && fs::exists(own)) {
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
            if (!backup.empty()) {
                if (const std::error_code removal = removeWithRetry(backup)) {
                    warnings.push_back("cannot remove the backup file '" + backup.string() +
                                       "': " + reasonText(removal.value()));
                }
            }
            rollBack();
            return false;
        }
        forgetTemporary(output.registration);
        output.registration = -1;
        output.temporary.clear();
        placed.push_back({i, backup});
    }
    for (const Placed& entry : placed) {
        if (!entry.backup.empty()) {
            const std::error_code removal = removeWithRetry(entry.backup);
            if (removal) {
                warnings.push_back("cannot remove the backup file '" + entry.backup.string() +
                                   "': " + reasonText(removal.value()));
            }
        }
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const fs::path& target = outputs[placed[i].index].target;
        // One sync per folder: the renames of a folder are made durable together.
        bool seen = false;
        for (size_t j = 0; j < i; ++j)
            seen = seen || outputs[placed[j].index].target.parent_path() == target.parent_path();
        if (seen) continue;
        if (const int syncError = syncFolderOf(target)) {
            warnings.push_back("'" + outputs[placed[i].index].path +
                               "' was saved, but its folder could not be synced to the disk: " + reasonText(syncError));
        }
    }
    outputs.clear();
    return true;
}

std::vector<DroppedOutput> OutputFiles::discard() {
    std::vector<DroppedOutput> dropped;
    for (Output& output : outputs) {
        if (output.stream != nullptr) {
            std::fclose(output.stream);
            output.stream = nullptr;
        }
        if (output.stranded) {
            dropped.push_back({output.path, true, output.olderKeptAs, output.strandError});
        } else if (output.complete && (output.restored || !output.temporary.empty())) {
            dropped.push_back({output.path, false, {}, 0});
        }
        removeTemporary(output);
    }
    outputs.clear();
    return dropped;
}

std::vector<std::string> OutputFiles::takeWarnings() {
    std::vector<std::string> taken;
    taken.swap(warnings);
    return taken;
}

void OutputFiles::removeTemporary(Output& output) {
    if (output.temporary.empty()) return;
    const std::error_code removal = removeWithRetry(output.temporary);
    if (removal) {
        warnings.push_back("cannot remove the temporary file '" + output.temporary.string() +
                           "': " + reasonText(removal.value()));
    }
    forgetTemporary(output.registration);
    output.registration = -1;
    output.temporary.clear();
}

}  // namespace common
