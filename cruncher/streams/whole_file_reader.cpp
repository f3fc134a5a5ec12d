/*
 * Turns readInputFile's result into the text the modes print: empty on success, the system's words
 * for open and read failures, else a fixed phrase.
 */
#include "streams/whole_file_reader.h"

#include <cerrno>
#include <cstring>

#include "streams/input_file.h"

std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    const InputLoad load = readInputFile(path, limit, bytes);
    switch (load.result) {
        case InputLoadResult::loaded: return "";
        case InputLoadResult::openFailed:
        // Without an error number, EIO's text is given.
        case InputLoadResult::readFailed: return std::strerror(load.error != 0 ? load.error : EIO);
        case InputLoadResult::tooLarge: return "larger than " + std::to_string(limit) + " bytes";
        case InputLoadResult::changed: return "it changed while it was read";
    }
    return "";
}
