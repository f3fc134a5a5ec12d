// Binary file reader behind the InputStream interface.
#pragma once

#include <fstream>
#include <istream>
#include <memory>

#include "streams/stream_interfaces.h"

class freader : public virtual InputStream {
public:
    freader();
    // Opens at once; prints its messages and throws IOException("foofoo", 666) on failure.
    freader(const char* path, int32_t mode);
    ~freader() override;

    freader(const freader&) = delete;
    freader& operator=(const freader&) = delete;

    // Mode 8 (read) or 16 (read, writes appended). 0 on success, -1 on failure.
    int32_t open(const char* path, int32_t mode);
    bool isOpen();
    void close();

    int32_t read(uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override;
    int32_t state() override;
    int32_t tell() override;

    // The system's error number of the last failed open or read (0 when
    // none failed), for messages that say why.
    int lastError() const { return systemError; }

private:
    int systemError = 0;
    std::unique_ptr<std::filebuf> file;
    std::unique_ptr<std::istream> stream;
};
