// Names that lead to devices rather than files. Such an output cannot be
// replaced by a rename: it is written directly. On Windows the reserved
// device names (NUL, CON, PRN, AUX, COM1-9, LPT1-9, with any extension, in
// any folder) and \\.\ paths name devices wherever they appear, though the
// file system may report a regular file for them; elsewhere the file
// system's own answer (not a regular file) is enough.
#pragma once

#include <string>

namespace common {

// True for a Windows device name (always false on other systems).
bool isWindowsDeviceName(const std::string& path);

}  // namespace common
