#include "streams/fwriter.h"

#include <cerrno>

#include "streams/open_modes.h"
#include "streams/stream_state.h"

fwriter::fwriter() = default;

fwriter::~fwriter() { close(); }

int32_t fwriter::open(const char* path, int32_t mode) {
    std::ios::openmode how;
    if (mode == openWrite) {
        how = std::ios::out | std::ios::trunc | std::ios::binary;
    } else if (mode == openAppend) {
        how = std::ios::out | std::ios::app | std::ios::binary;
    } else {
        return -1;
    }
    if (file) return -1;

    auto newFile = std::make_unique<std::filebuf>();
    errno = 0;
    if (!newFile->open(path, how)) {
        noteFailure();
        return -1;
    }
    file = std::move(newFile);
    stream = std::make_unique<std::ostream>(file.get());
    if (!stream->good()) {
        close();
        return -1;
    }
    return 0;
}

bool fwriter::isOpen() { return file && state() == 0; }

int32_t fwriter::close() {
    if (!file) return 0;
    stream.reset();
    errno = 0;
    bool closed = file->close() != nullptr;
    if (!closed) noteFailure();
    file.reset();
    return closed ? 0 : -1;
}

int32_t fwriter::write(const uint8_t* buffer, int32_t count) {
    if (!stream) return -1;
    if (!stream->good() || count < 0) {
        stream->setstate(std::ios::badbit);
        return -1;
    }
    errno = 0;
    stream->write(reinterpret_cast<const char*>(buffer), count);
    if (!stream->good()) {
        noteFailure();
        stream->setstate(std::ios::badbit);
        return -1;
    }
    return count;
}

int32_t fwriter::seek(int32_t offset, int32_t whence) {
    auto direction = seekDirectionOf(whence);
    if (!direction || !stream) return -1;
    if (stream->fail()) return stream->bad() ? -1 : 0;
    stream->seekp(offset, *direction);
    return stream->bad() ? -1 : 0;
}

int32_t fwriter::flush() {
    if (!stream) return -1;
    if (stream->good()) {
        errno = 0;
        stream->flush();
        if (stream->bad()) noteFailure();
    }
    return stream->bad() ? -1 : 0;
}

int32_t fwriter::state() { return stream ? stateBitsOf(*stream) : streamBroken; }

int32_t fwriter::tell() {
    if (!stream || stream->fail()) return -1;
    return positionAsInt32(stream->tellp());
}

void fwriter::noteFailure() {
    // Keep the first reason: later calls on a broken stream fail without one.
    if (systemError == 0) systemError = errno != 0 ? errno : EIO;
}
