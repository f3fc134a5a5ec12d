// The cruncher's console lines: every message line is ended by a newline and
// flushed; progress lines carry no newline, and each rewrite starts with a
// carriage return.
//
// What is shown depends on where it goes. With -q the banner, the progress
// and the summary lines are left out (warnings and errors stay). Progress is
// shown only on a terminal: a log or a pipe gets the summary line alone,
// one line per run. And when the run writes its data to standard output
// (`pressling -d in.gxb /dev/stdout | ...`), the lines meant for standard
// output go to standard error instead, so that they never end up inside the
// data.
#pragma once

#include <string>

void printLine(const std::string& text);      // standard output
void printError(const std::string& text);     // standard error
void printProgress(const std::string& text);  // standard output, no newline; terminals only
void printNotice(const std::string& text);    // a banner or summary line: left out with -q

// From now on, the lines of printLine, printNotice and printProgress go to
// standard error.
void moveStandardLinesToStandardError();

// Leaves out the banner, the progress and the summary lines (-q).
void quietConsole();

// Whether progress lines are shown: by default only when standard output is
// a terminal; in-process tests of the writers set it.
void showProgress(bool shown);
