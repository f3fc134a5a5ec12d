// Binary file writer behind the OutputStream interface, on a C stream. It
// opens a file itself, or takes a stream that the safe-output layer opened
// (a temporary file created exclusively, or a device written directly) and
// hands it back to be flushed to the disk and closed there. The safe-output
// layer may also hand over a way to open the stream when the first byte is
// written, so that nothing is created while a long run has nothing to write.
#pragma once

#include <cstdio>
#include <functional>

#include "streams/stream_interfaces.h"

class fwriter : public virtual OutputStream {
public:
    fwriter();
    ~fwriter() override;

    fwriter(const fwriter&) = delete;
    fwriter& operator=(const fwriter&) = delete;

    // Mode 2 (create or truncate) or 4 (append). 0 on success, -1 on failure, silently.
    int32_t open(const char* path, int32_t mode);
    // Writes into `file`, opened for binary writing by the caller. -1 when
    // a file is open already.
    int32_t adopt(std::FILE* file);
    // Opens the stream with `opener` when it is first needed (a write, seek,
    // flush or tell); the opener returns nullptr with the system's error
    // number on failure, which then fails that call.
    int32_t adoptLater(std::function<std::FILE*(int& error)> opener);
    // Gives the stream back unclosed (nullptr when none is open, and when it
    // was never opened); the writer is closed afterwards.
    std::FILE* release();
    bool isOpen();
    // Pushes the last buffered bytes out and closes the file. Returns -1 when
    // that final write-out failed (a full disk may show only here), else 0.
    int32_t close();

    int32_t write(const uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override;
    int32_t state() override;
    int32_t tell() override;

    // The system's error number of the last failed open, write, flush or
    // close (0 when none failed), for messages that say why.
    int lastError() const { return systemError; }

private:
    void noteFailure();
    bool ensureOpen();  // opens a stream adopted for later; false when none can be had

    std::function<std::FILE*(int& error)> pendingOpener;
    int systemError = 0;
    std::FILE* file = nullptr;
    bool failed = false;  // a write, seek or flush failed: the stream is broken
};
