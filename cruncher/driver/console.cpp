#include "driver/console.h"

#include <iostream>

void printLine(const std::string& text) { std::cout << text << std::endl; }

void printError(const std::string& text) { std::cerr << text << std::endl; }

void printProgress(const std::string& text) { std::cout << text << std::flush; }
