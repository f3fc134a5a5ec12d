// The cruncher's console lines: every message line is ended by a newline and
// flushed; progress lines start with a carriage return and carry no newline.
#pragma once

#include <string>

void printLine(const std::string& text);      // standard output
void printError(const std::string& text);     // standard error
void printProgress(const std::string& text);  // standard output, no newline
