// Where a file name leads. A name may be a symbolic link, or a chain of
// them, to a file that exists or to one that is still to be created; both
// the check for overlapping files and the writing of an output need the
// file at the end of that chain, so that an output given through a link
// replaces the linked file and leaves the link itself in place.
#pragma once

#include <filesystem>

namespace romsplice {

// Follows `path` while it is a symbolic link (a relative target counts from
// the link's folder) and returns the first name that is not one. Gives up
// after 40 links, as the system does, returning the name reached.
std::filesystem::path followLinks(const std::filesystem::path& path);

// The absolute path that `path` leads to: links followed, "." and ".."
// resolved, even when the file or its folders do not exist (yet).
std::filesystem::path normalisedPath(const std::filesystem::path& path);

}  // namespace romsplice
