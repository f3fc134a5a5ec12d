/*
 * Stores the message and error code; messageText returns the stored message's characters.
 */
#include "streams/io_exception.h"

#include <utility>

IOException::IOException(std::string text, int32_t code) : message(std::move(text)), errorCode(code) {}

const char* IOException::messageText() const { return message.c_str(); }
