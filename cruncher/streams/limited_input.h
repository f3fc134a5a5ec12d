// An InputStream that passes on at most a given number of bytes of another
// one: how a program image longer than its header states is crunched up to
// its stated length while the file itself stays untouched.
#pragma once

#include "streams/stream_interfaces.h"

class LimitedInput : public InputStream {
public:
    LimitedInput(InputStream& source, int32_t limit) : source(source), limit(limit) {}

    int32_t read(uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override { return source.flush(); }
    int32_t state() override { return source.state(); }
    int32_t tell() override { return source.tell(); }

private:
    InputStream& source;
    int32_t limit;  // bytes from the start that may be read
};
