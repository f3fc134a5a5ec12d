#include "driver/path_roles.h"

#include "common/path_links.h"
#include "common/standard_output.h"

bool sameFile(const std::string& a, const std::string& b) {
    if (common::sameExistingFile(a, b)) return true;
    // A file that does not exist yet: compare where the two paths lead.
    return common::normalisedPath(a) == common::normalisedPath(b);
}

namespace {

// "-" is the standard input or output, no file of that name.
bool namesAFile(const char* path) { return path != nullptr && std::string(path) != "-"; }

}  // namespace

std::string findSharedPath(const std::vector<PathRole>& roles) {
    for (size_t i = 0; i < roles.size(); ++i) {
        if (!namesAFile(roles[i].path)) continue;
        for (size_t j = i + 1; j < roles.size(); ++j) {
            if (!namesAFile(roles[j].path) || !sameFile(roles[i].path, roles[j].path)) continue;
            return std::string("** Error: ") + roles[i].role + " and " + roles[j].role + " are the same file '" +
                   roles[j].path + "'..";
        }
    }
    return "";
}

bool isStandardOutputName(const char* path) {
    return path != nullptr && (std::string(path) == "-" || common::isStandardOutput(path));
}
