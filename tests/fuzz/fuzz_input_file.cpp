/*
 * Gives each fuzz process one temporary folder, made on first use and removed by an exit handler,
 * and writes each fuzz input into it as a named file; any failure to write aborts the process.
 */
#include "fuzz_input_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

// Declared ahead because scratch() registers it with atexit.
void removeScratch();

// Never destroyed: the exit handler that removes the folder runs after the
// static objects are gone.
const std::string& scratch() {
    static const std::string* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pressling-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        auto* made = new std::string(pattern);
        std::atexit(removeScratch);
        return made;
    }();
    return *folder;
}

void removeScratch() {
    std::error_code ignored;
    // Runs at exit, after the folder is made, so scratch() only returns it.
    std::filesystem::remove_all(scratch(), ignored);
}

}  // namespace

const std::string& fuzzScratchFolder() { return scratch(); }

std::string writeFuzzFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratch() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    // Skips fwrite for empty input, leaving an empty file.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return path;
}

void quietStandardStreams() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::badbit);
}
