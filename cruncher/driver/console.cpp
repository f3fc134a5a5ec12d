#include "driver/console.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

std::ostream* standardLines = &std::cout;
bool quiet = false;
bool linesMoved = false;
int progressChoice = -1;  // -1: decided by the terminal

bool standardOutputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(1) != 0;
#endif
}

}  // namespace

void printLine(const std::string& text) { *standardLines << text << std::endl; }

void printError(const std::string& text) { std::cerr << text << std::endl; }

void printProgress(const std::string& text) {
    if (progressChoice < 0) progressChoice = standardOutputIsTerminal() ? 1 : 0;
    if (quiet || linesMoved || progressChoice == 0) return;
    *standardLines << text << std::flush;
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
