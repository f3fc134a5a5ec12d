#include "device_names.h"

#include <cctype>
#include <filesystem>

namespace common {

bool isWindowsDeviceName(const std::string& path) {
#ifdef _WIN32
    if (path.rfind("\\\\.\\", 0) == 0) return true;
    std::string stem = std::filesystem::path(path).filename().string();
    stem = stem.substr(0, stem.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") return true;
    // COM1 and lpt9.txt match; COM0 and COM10 do not.
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9';
#else
    (void)path;
    return false;
#endif
}

}  // namespace common
