#include "driver/console.h"

#include <iostream>

namespace {

std::ostream* standardLines = &std::cout;

}  // namespace

void printLine(const std::string& text) { *standardLines << text << std::endl; }

void printError(const std::string& text) { std::cerr << text << std::endl; }

void printProgress(const std::string& text) { *standardLines << text << std::flush; }

void moveStandardLinesToStandardError() { standardLines = &std::cerr; }
