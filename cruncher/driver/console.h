// The cruncher's console lines: every message line is ended by a newline and
// flushed; progress lines carry no newline, and each rewrite starts with a
// carriage return. Lines meant for standard output go to standard error
// instead when the run writes its data to standard output (`pressling -d
// in.gxb /dev/stdout | ...`), so that they never end up inside the data.
#pragma once

#include <string>

void printLine(const std::string& text);      // standard output
void printError(const std::string& text);     // standard error
void printProgress(const std::string& text);  // standard output, no newline

// From now on, the lines of printLine and printProgress go to standard error.
void moveStandardLinesToStandardError();
