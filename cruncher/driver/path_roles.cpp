#include "driver/path_roles.h"

#include "common/path_links.h"

bool sameFile(const std::string& a, const std::string& b) {
    if (common::sameExistingFile(a, b)) return true;
    // A file that does not exist yet: compare where the two paths lead.
    return common::normalisedPath(a) == common::normalisedPath(b);
}

std::string findSharedPath(const std::vector<PathRole>& roles) {
    for (size_t i = 0; i < roles.size(); ++i) {
        if (roles[i].path == nullptr) continue;
        for (size_t j = i + 1; j < roles.size(); ++j) {
            if (roles[j].path == nullptr || !sameFile(roles[i].path, roles[j].path)) continue;
            return std::string("** Error: ") + roles[i].role + " and " + roles[j].role + " are the same file '" +
                   roles[j].path + "'..";
        }
    }
    return "";
}
