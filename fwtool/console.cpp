#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace romsplice {

void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    stop();
}

void stop() {
    std::fflush(stdout);
    std::exit(errorExitStatus);
}

}  // namespace romsplice
