/*
 * Console output routes through file-scope state: the stream for standard lines, the -q flag,
 * whether lines were moved to standard error, and the progress choice.
 */
#include "driver/console.h"

#include <iostream>

#include "common/standard_output.h"

namespace {

std::ostream* standardLines = &std::cout;
bool quiet = false;
bool linesMoved = false;
int progressChoice = -1;  // -1: decided by the terminal

}  // namespace

void printLine(const std::string& text) {
    *standardLines << text << std::endl;
    common::noteStandardOutputWrite();
}

void printError(const std::string& text) { std::cerr << text << std::endl; }

void printProgress(const std::string& text) {
    // The terminal is tested once, on the first progress line, unless showProgress has already
    // decided; -q or moved lines then suppress progress anyway.
    if (progressChoice < 0) progressChoice = common::standardOutputIsTerminal() ? 1 : 0;
    if (quiet || linesMoved || progressChoice == 0) return;
    *standardLines << text << std::flush;
    common::noteStandardOutputWrite();
}

void showProgress(bool shown) { progressChoice = shown ? 1 : 0; }

void printNotice(const std::string& text) {
    if (!quiet) printLine(text);
}

void moveStandardLinesToStandardError() {
    standardLines = &std::cerr;
    linesMoved = true;
}

void quietConsole() { quiet = true; }
