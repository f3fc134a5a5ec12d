/*
 * Writes through a C stream that is opened here, adopted from the caller, or opened by an adopted
 * opener on the first write, seek, flush or tell. Those four calls go through ensureOpen. Once any
 * of them fails, failed stays set and they return -1 until the writer gets a new stream through
 * open or adopt. noteFailure keeps only the first error number for lastError.
 */
#include "streams/fwriter.h"

#include <cerrno>
#include <cstdint>

#include "streams/open_modes.h"

fwriter::fwriter() = default;

fwriter::~fwriter() { close(); }

int32_t fwriter::open(const char* path, int32_t mode) {
    const char* how = nullptr;
    if (mode == openWrite) {
        how = "wb";
    } else if (mode == openAppend) {
        how = "ab";
    } else {
        return -1;
    }
    if (file != nullptr) return -1;
    errno = 0;
    std::FILE* opened = std::fopen(path, how);
    if (opened == nullptr) {
        noteFailure();
        return -1;
    }
    return adopt(opened);
}

int32_t fwriter::adopt(std::FILE* opened) {
    if (file != nullptr || opened == nullptr) return -1;
    file = opened;
    failed = false;
    return 0;
}

int32_t fwriter::adoptLater(std::function<std::FILE*(int& error)> opener) {
    if (file != nullptr || pendingOpener || !opener) return -1;
    pendingOpener = std::move(opener);
    failed = false;
    return 0;
}

bool fwriter::ensureOpen() {
    if (file != nullptr) return true;
    // The opener gets one try: it is dropped after the call and a failure sets failed, so later
    // calls return false without trying again.
    if (!pendingOpener || failed) return false;
    int error = 0;
    errno = 0;
    file = pendingOpener(error);
    pendingOpener = nullptr;
    if (file == nullptr) {
        // noteFailure reads errno, so the opener's error number goes there first, or EIO when it
        // gave none.
        errno = error != 0 ? error : EIO;
        noteFailure();
        failed = true;
        return false;
    }
    return true;
}

std::FILE* fwriter::release() {
    std::FILE* released = file;
    file = nullptr;
    pendingOpener = nullptr;
    return released;
}

bool fwriter::isOpen() { return (file != nullptr || pendingOpener) && state() == 0; }

int32_t fwriter::close() {
    // Dropping an unused opener means a stream adopted for later is never created if nothing was
    // written.
    pendingOpener = nullptr;
    if (file == nullptr) return 0;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!closed) noteFailure();
    file = nullptr;
    return closed ? 0 : -1;
}

int32_t fwriter::write(const uint8_t* buffer, int32_t count) {
    if (!ensureOpen()) return -1;
    // A negative count breaks the stream just as a failed write does; a count of 0 still opens a
    // stream adopted for later but writes nothing.
    if (failed || count < 0) {
        failed = true;
        return -1;
    }
    errno = 0;
    if (count > 0 && std::fwrite(buffer, 1, static_cast<size_t>(count), file) != static_cast<size_t>(count)) {
        noteFailure();
        failed = true;
        return -1;
    }
    return count;
}

int32_t fwriter::seek(int32_t offset, int32_t whence) {
    // An unknown whence fails before ensureOpen, so it never creates a stream adopted for later.
    int origin = 0;
    switch (whence) {
        case seekFromStart: origin = SEEK_SET; break;
        case seekFromCurrent: origin = SEEK_CUR; break;
        case seekFromEnd: origin = SEEK_END; break;
        default: return -1;
    }
    if (!ensureOpen() || failed) return -1;
    errno = 0;
    if (std::fseek(file, offset, origin) != 0) {
        noteFailure();
        failed = true;
        return -1;
    }
    return 0;
}

int32_t fwriter::flush() {
    if (!ensureOpen()) return -1;
    if (!failed) {
        errno = 0;
        if (std::fflush(file) != 0) {
            noteFailure();
            failed = true;
        }
    }
    return failed ? -1 : 0;
}

int32_t fwriter::state() {
    // With neither a stream nor an opener the writer reports broken; a recorded failure adds
    // streamFailed in both cases.
    if (file == nullptr && !pendingOpener) return failed ? streamFailed | streamBroken : streamBroken;
    return failed ? streamFailed | streamBroken : 0;
}

int32_t fwriter::tell() {
    if (!ensureOpen() || failed) return -1;
    const long position = std::ftell(file);
    // A position beyond what int32_t can hold is reported as -1, the same as a failed ftell.
    if (position < 0 || position > INT32_MAX) return -1;
    return static_cast<int32_t>(position);
}

void fwriter::noteFailure() {
    // Keep the first reason: later calls on a broken stream fail without one.
    if (systemError == 0) systemError = errno != 0 ? errno : EIO;
}
