#include "image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/interrupt_cleanup.h"

#include "console.h"
#include "firmware_state.h"
#include "safe_output.h"

namespace romsplice {

namespace {

// The line after a failure's message that gives the system's reason.
void sayReason(const char* step, const char* path, int error) {
    say("error: cannot %s '%s': %s\n", step, path, std::strerror(error));
}

[[noreturn]] void failLoad(const char* path, const char* step, int error) {
    say("error: couldnt load %s.\n", path);
    if (error != 0) sayReason(step, path, error);
    stop();
}

[[noreturn]] void failSave(const char* path, const char* step, int error) {
    say("error: couldnt save %s.\n", path);
    if (error != 0) sayReason(step, path, error);
    stop();
}

// The outputs completed by savemem, with their sizes, waiting for
// commitsaves to give them their final names.
std::vector<std::pair<std::string, int32_t>>& pendingSaves() {
    static std::vector<std::pair<std::string, int32_t>> list;
    return list;
}

}  // namespace

int32_t loadmem(const char* path, int32_t offset, int32_t maxsize) {
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) failLoad(path, "open", errno);

    long length = -1;
    errno = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) failLoad(path, "read", errno);

    if (length > maxsize) fail("error: %s longer than %d bytes.\n", path, static_cast<int>(maxsize));
    // A limit may reach past the end of the buffer (a menu of up to 491520
    // bytes behind the length word): only what fits there is accepted.
    const int32_t room = imageSize - offset;
    if (length > room) fail("error: %s longer than %d bytes.\n", path, static_cast<int>(room));

    // Anything short of the whole file counts as a failed load, so that a
    // file cut while being read is never reported as loaded.
    errno = 0;
    const size_t got = std::fread(biosmem + offset, 1, static_cast<size_t>(length), file);
    if (got == 0 || got != static_cast<size_t>(length)) {
        // An empty file is no failure of the system: the message says all.
        // A file that ends before its measured length is one to explain.
        const int error = std::ferror(file) ? errno : 0;
        if (error == 0 && length > 0) {
            say("error: couldnt load %s.\n", path);
            fail("error: cannot read '%s': it ended after %d of %ld bytes\n", path, static_cast<int>(got), length);
        }
        failLoad(path, "read", error);
    }

    say("file: %s loaded (%d bytes).\n", path, static_cast<int>(length));
    std::fclose(file);
    return static_cast<int32_t>(length);
}

int32_t savemem(const char* path, int32_t offset, int32_t size) {
    int error = 0;
    std::FILE* file = openOutput(path, error);
    if (file == nullptr) failSave(path, "open", error);

    size_t written = 0;
    int writeError = 0;
    if (offset >= 0 && size > 0 && size <= imageSize - offset) {
        errno = 0;
        written = std::fwrite(biosmem + offset, 1, static_cast<size_t>(size), file);
        if (written != static_cast<size_t>(size)) writeError = errno;
    }
    // Nothing written (a size of 0 among others), a short write or a failed
    // flush or close: the output stays as it was before the run.
    const bool complete = written != 0 && written == static_cast<size_t>(size);
    int closeError = 0;
    const bool closed = finishOutput(file, complete, closeError);
    if (!complete) failSave(path, "write", writeError);
    if (!closed) failSave(path, "write", closeError);

    pendingSaves().emplace_back(path, size);
    return 1;
}

void commitsaves() {
    // An interrupt during the commit waits until the outputs are saved and
    // said to be, then ends the run.
    common::InterruptShield shield;
    std::string failedPath;
    int error = 0;
    if (!commitOutputs(failedPath, error)) failSave(failedPath.c_str(), "replace", error);
    // Only now has every output its final name.
    std::string names;
    for (const auto& [path, size] : pendingSaves()) {
        say("file: %s saved (%d bytes).\n", path.c_str(), static_cast<int>(size));
        names += names.empty() ? path : " and " + path;
    }
    pendingSaves().clear();
    sayWarnings();
    if (common::interruptPending()) {
        std::fprintf(stderr, "romsplice: %s saved before the run was interrupted.\n", names.c_str());
        std::fflush(stderr);
    }
}

}  // namespace romsplice
