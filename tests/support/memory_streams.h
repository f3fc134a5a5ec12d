// In-memory streams for tests that run engines and container operations
// without files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "streams/stream_interfaces.h"

class MemoryInput : public InputStream {
public:
    explicit MemoryInput(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

    int32_t read(uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override { return 0; }
    int32_t state() override { return 0; }
    int32_t tell() override { return static_cast<int32_t>(position); }

private:
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

class MemoryOutput : public OutputStream {
public:
    int32_t write(const uint8_t* buffer, int32_t count) override;
    int32_t seek(int32_t offset, int32_t whence) override;
    int32_t flush() override { return 0; }
    int32_t state() override { return 0; }
    int32_t tell() override { return static_cast<int32_t>(position); }

    std::vector<uint8_t> bytes;

private:
    size_t position = 0;
};
