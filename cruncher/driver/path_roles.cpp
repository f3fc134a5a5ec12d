#include "driver/path_roles.h"

#include <filesystem>

namespace fs = std::filesystem;

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error) return same;
    }
    // A file that does not exist yet: compare where the two paths lead.
    const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error) return a == b;
    const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    if (error) return a == b;
    return left == right;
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
