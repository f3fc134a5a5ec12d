// Why a file cannot be opened for reading, in the system's words, for the
// line that follows the classic "cannot open" messages. The reason is found
// by trying the open once more, so it can be asked for after any failure
// of the readers that print their own messages.
#pragma once

#include <string>

// "No such file or directory", "Permission denied", "Is a directory", ...
std::string openFailureReason(const char* path);

// The system's text for an error number.
std::string systemErrorText(int error);
