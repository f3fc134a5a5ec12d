/*
 * Decides whether two file roles name one file, and refuses a command line where any pair does;
 * refuseSharedFiles checks each pair once, in order, through sameFile and ends the process at the
 * first match.
 */
#include "file_roles.h"

#include <filesystem>
#include <system_error>

#include "common/path_links.h"
#include "console.h"

namespace fs = std::filesystem;

namespace romsplice {

bool sameFile(const FileRole& first, const FileRole& second) {
    std::error_code firstError;
    std::error_code secondError;
    // A status error counts as a missing file rather than a failure, so an unreadable path falls
    // back to comparing normalised names.
    const fs::file_status firstStatus = fs::status(first.path, firstError);
    const fs::file_status secondStatus = fs::status(second.path, secondError);
    const bool firstExists = !firstError && fs::exists(firstStatus);
    const bool secondExists = !secondError && fs::exists(secondStatus);

    if (firstExists && secondExists) {
        std::error_code error;
        if (!fs::equivalent(first.path, second.path, error) || error) return false;
        const bool bothWritten = first.use == FileUse::written && second.use == FileUse::written;
        // Two outputs on one existing file that is not a regular file are allowed; a read role
        // together with any other role on it is not.
        return !(bothWritten && !fs::is_regular_file(firstStatus));
    }
    // An existing file and a missing one are never the same; two missing
    // ones are when their paths lead to the same place.
    if (firstExists || secondExists) return false;
    return common::normalisedPath(first.path) == common::normalisedPath(second.path);
}

void refuseSharedFiles(const FileRole* roles, int count) {
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (!sameFile(roles[i], roles[j])) continue;
            fail("error: %s '%s' and %s '%s' are the same file.\n", roles[i].label, roles[i].path, roles[j].label,
                 roles[j].path);
        }
    }
}

}  // namespace romsplice
