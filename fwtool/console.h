// Everything romsplice prints goes to standard output, one flushed message
// at a time; an error message ends the process with status -1. A run that
// writes an output to its own standard output (-b /dev/stdout) prints on
// standard error instead, so that its lines stay out of the data.
#pragma once

#if defined(__GNUC__)
#define ROMSPLICE_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define ROMSPLICE_PRINTF_FORMAT
#endif

namespace romsplice {

constexpr int errorExitStatus = -1;

// Prints a message to standard output and flushes it.
void say(const char* format, ...) ROMSPLICE_PRINTF_FORMAT;

// Prints a message, then ends the process with status -1.
[[noreturn]] void fail(const char* format, ...) ROMSPLICE_PRINTF_FORMAT;

// Ends the process with status -1 after messages already printed.
[[noreturn]] void stop();

// From now on, messages go to standard error.
void sayOnStandardError();

}  // namespace romsplice
