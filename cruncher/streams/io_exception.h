// The exception thrown by the opening constructor of freader.
#pragma once

#include <cstdint>
#include <string>

class IOException {
public:
    IOException(std::string message, int32_t errorCode);
    virtual const char* messageText() const;
    virtual ~IOException() = default;

    std::string message;
    int32_t errorCode;
};
