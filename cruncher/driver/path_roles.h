// The files a run names, checked against each other before anything is
// opened for writing. Two roles that name the same file (the same path
// spelt twice, `./x` and `x`, a symbolic or hard link) would make the run
// read a file while it is being replaced, or write one output over another,
// so such a run is refused while every file is still as the user left it.
#pragma once

#include <string>
#include <vector>

struct PathRole {
    const char* role;  // as the message names it: "input", "output", "BMP icon", ...
    const char* path;  // null when the role is not used in this run; "-" is a standard stream
};

// True when `a` and `b` name the same file: for existing files the same
// device and inode (or the system's equivalent), otherwise the same path
// once made absolute and normal.
bool sameFile(const std::string& a, const std::string& b);

// The message for the first pair of roles that name the same file, or an
// empty text when they all differ.
std::string findSharedPath(const std::vector<PathRole>& roles);

// True when the output `path` is the standard output: "-", or a name that
// reaches descriptor 1 (/dev/stdout, the file the shell redirected it to).
bool isStandardOutputName(const char* path);
