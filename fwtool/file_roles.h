// Refusing a command line whose files overlap. Each action names up to
// three files, each in one role: the firmware image, the bios file and the
// menu file; some are read and some are written. When two roles name the
// same file, a run would read a file it is rewriting or let one output
// replace the other, so such a run is refused before any file is read or
// written.
//
// Two names are the same file when they reach one existing file (through a
// symbolic link, a hard link or a different spelling such as "./x"), or,
// for files that do not exist yet, when they lead to the same absolute
// path once symbolic links and "." and ".." are resolved. Two outputs may
// share an existing file that is not a regular file, such as /dev/null:
// both are written into it directly and neither keeps the other's bytes.
#pragma once

namespace romsplice {

enum class FileUse { read, written };

struct FileRole {
    const char* label;  // "firmware file", "bios file" or "menu file"
    const char* path;
    FileUse use;
};

// Whether the two roles would reach the same file, as described above.
bool sameFile(const FileRole& first, const FileRole& second);

// Checks every pair of the given roles; on the first pair that names the
// same file prints "error: <label> '<path>' and <label> '<path>' are the
// same file." and ends the process with status -1.
void refuseSharedFiles(const FileRole* roles, int count);

}  // namespace romsplice
