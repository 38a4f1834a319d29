#include "shot_registry.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace shots {
namespace {

std::vector<std::pair<std::string, ShootFn>>& sets() {
    // A function-local list: the registering objects of other files may be built first.
    static std::vector<std::pair<std::string, ShootFn>> all;
    return all;
}

}  // namespace

bool registerShotSet(const char* name, ShootFn shoot) {
    sets().emplace_back(name, shoot);
    return true;
}

void shootRegistered(const QString& dir, const SetFilter& wanted) {
    auto all = sets();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, shoot] : all)
        if (!wanted || wanted(name)) shoot(dir);
}

}  // namespace shots
