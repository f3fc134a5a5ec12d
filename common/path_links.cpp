/*
 * Finds where a name leads: followLinks walks a chain of symbolic links itself, normalisedPath
 * turns the end of that chain into an absolute, lexically normal path, and sameExistingFile
 * compares two names by file identity, giving false when either is missing.
 */
#include "path_links.h"

#include <system_error>

namespace fs = std::filesystem;

namespace common {

fs::path followLinks(const fs::path& path) {
    constexpr int linkLimit = 40;
    fs::path current = path;
    for (int hop = 0; hop < linkLimit; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)) || error) break;
        const fs::path target = fs::read_symlink(current, error);
        if (error) break;
        // A relative target counts from the link's folder: link "dir/a" holding "b" continues at
        // "dir/b".
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

fs::path normalisedPath(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(followLinks(path), error);
    if (error) absolute = path;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) resolved = absolute;
    return resolved.lexically_normal();
}

bool sameExistingFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::exists(a, error) || !fs::exists(b, error)) return false;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

}  // namespace common
