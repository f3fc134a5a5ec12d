// The cruncher's console lines: every message line is ended by a newline and
// flushed; progress lines carry no newline, and each rewrite starts with a
// carriage return.
#pragma once

#include <string>

void printLine(const std::string& text);      // standard output
void printError(const std::string& text);     // standard error
void printProgress(const std::string& text);  // standard output, no newline
