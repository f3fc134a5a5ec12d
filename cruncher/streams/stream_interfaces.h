// The two stream interfaces through which the cruncher reads and writes files.
#pragma once

#include <cstdint>

// State bits reported by state(): 0 means the stream is good.
enum StreamStateBits : int32_t {
    streamEnd = 1,     // end of file reached
    streamFailed = 2,  // an operation failed
    streamBroken = 4,  // hard error
};

// whence values of seek()
enum SeekOrigin : int32_t {
    seekFromStart = 0,
    seekFromCurrent = 1,
    seekFromEnd = 2,
};

class InputStream {
public:
    virtual ~InputStream() = default;
    virtual int32_t read(uint8_t* buffer, int32_t count) = 0;
    virtual int32_t seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t flush() = 0;
    virtual int32_t state() = 0;
    virtual int32_t tell() = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual int32_t write(const uint8_t* buffer, int32_t count) = 0;
    virtual int32_t seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t flush() = 0;
    virtual int32_t state() = 0;
    virtual int32_t tell() = 0;
};
