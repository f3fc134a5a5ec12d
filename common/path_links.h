// Where a file name leads, and whether two names reach one file. A name may
// be a symbolic link, or a chain of them, to a file that exists or to one
// that is still to be created; the check for overlapping files and the
// writing of an output both need the file at the end of that chain, so that
// an output given through a link replaces the linked file and leaves the
// link itself in place. Each program keeps its own rule for which roles may
// share a file; the primitives live here once.
#pragma once

#include <filesystem>

namespace common {

// Follows `path` while it is a symbolic link (a relative target counts from
// the link's folder) and returns the first name that is not one. Gives up
// after 40 links, as the system does, returning the name reached.
std::filesystem::path followLinks(const std::filesystem::path& path);

// The absolute path that `path` leads to: links followed, "." and ".."
// resolved, even when the file or its folders do not exist (yet).
std::filesystem::path normalisedPath(const std::filesystem::path& path);

// True when both names reach one existing file (the same device and inode,
// or the system's equivalent), through any link or spelling.
bool sameExistingFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace common
