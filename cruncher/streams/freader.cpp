/*
 * Reads a file in binary through an istream over a filebuf that the reader owns, returning -1 on
 * failure and keeping the system error number. Read, seek and tell fail until open succeeds,
 * whether it runs from the constructor or is called directly.
 */
#include "streams/freader.h"

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "streams/io_exception.h"
#include "streams/open_modes.h"
#include "streams/stream_state.h"

freader::freader() = default;

freader::freader(const char* path, int32_t mode) {
    if (open(path, mode) < 0) {
        std::cerr << "freader & IOException.." << std::endl;
        throw IOException("foofoo", 666);
    }
}

freader::~freader() { close(); }

int32_t freader::open(const char* path, int32_t mode) {
    std::ios::openmode how;
    if (mode == openRead) {
        how = std::ios::in | std::ios::binary;
    } else if (mode == openReadAppend) {
        how = std::ios::in | std::ios::app | std::ios::binary;
    } else {
        return -1;
    }
    // A reader that already holds a file refuses a second open instead of replacing it.
    if (file) return -1;

    // A folder opens like a file on some systems but has no bytes to read.
    std::error_code ignored;
    auto newFile = std::make_unique<std::filebuf>();
    // Cleared first so that a stale errno is not blamed for this open; ENOENT is used when the
    // open fails without setting one.
    errno = 0;
    const bool folder = std::filesystem::is_directory(path, ignored);
    if (folder || !newFile->open(path, how)) {
        systemError = folder ? EISDIR : (errno != 0 ? errno : ENOENT);
        std::cerr << "vikaa freaderissa!" << std::endl;
        return -1;
    }
    file = std::move(newFile);
    stream = std::make_unique<std::istream>(file.get());
    if (!stream->good()) {
        close();
        return -1;
    }
    return 0;
}

bool freader::isOpen() { return file && state() == 0; }

void freader::close() {
    // The istream reads from the filebuf, so it is destroyed before the filebuf is closed.
    stream.reset();
    if (file) file->close();
    file.reset();
}

int32_t freader::read(uint8_t* buffer, int32_t count) {
    if (!stream) return -1;
    if (count <= 0) return 0;
    errno = 0;
    stream->read(reinterpret_cast<char*>(buffer), count);
    // A short read at the end sets only failbit and eofbit, so only a bad stream counts as a
    // failure; otherwise gcount gives the bytes that arrived, which may be fewer than count.
    if (stream->bad()) {
        if (systemError == 0) systemError = errno != 0 ? errno : EIO;
        return -1;
    }
    return static_cast<int32_t>(stream->gcount());
}

int32_t freader::seek(int32_t offset, int32_t whence) {
    auto direction = seekDirectionOf(whence);
    if (!direction || !stream) return -1;
    if (stream->fail()) return stream->bad() ? -1 : 0;
    stream->seekg(offset, *direction);
    return stream->bad() ? -1 : 0;
}

int32_t freader::flush() { return 0; }

int32_t freader::state() { return stream ? stateBitsOf(*stream) : streamBroken; }

int32_t freader::tell() {
    if (!stream || stream->fail()) return -1;
    return positionAsInt32(stream->tellg());
}
