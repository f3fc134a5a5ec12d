/*
 * Sends every message to one stream, standard output until sayOnStandardError switches it to
 * standard error; each message is flushed, and one printed on standard output is reported to
 * common::noteStandardOutputWrite for the exit check.
 */
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/standard_output.h"

namespace romsplice {

namespace {

std::FILE* messages = stdout;

}  // namespace

void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(messages, format, arguments);
    va_end(arguments);
    std::fflush(messages);
    if (messages == stdout) common::noteStandardOutputWrite();
}

void fail(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(messages, format, arguments);
    va_end(arguments);
    // fail leaves the flush and that report to stop.
    stop();
}

void stop() {
    std::fflush(messages);
    if (messages == stdout) common::noteStandardOutputWrite();
    std::exit(errorExitStatus);
}

void sayOnStandardError() { messages = stderr; }

}  // namespace romsplice
