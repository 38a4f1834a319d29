#pragma once
// The screenshot program's picture sets. Each feature adds a file to this folder that draws its
// own screens and registers them with TOVRA_SHOT_SET; tovra_screens runs every set once, in
// name order, after the shop front's pictures. A set draws both UI languages itself (switching
// with i18n::setAppLang) and writes "<name>-<lang>.png" files into the folder it is given.
#include <QString>
#include <functional>
#include <string>

namespace shots {

using ShootFn = void (*)(const QString& dir);
// Which sets, by name, are run; none: every one.
using SetFilter = std::function<bool(const std::string& name)>;

// Adds a set; called from a static object's constructor, before main.
bool registerShotSet(const char* name, ShootFn shoot);

// Runs every registered set that wanted lets through, in name order.
void shootRegistered(const QString& dir, const SetFilter& wanted = {});

}  // namespace shots

#define TOVRA_SHOT_SET_CAT2(a, b) a##b
#define TOVRA_SHOT_SET_CAT(a, b) TOVRA_SHOT_SET_CAT2(a, b)
// TOVRA_SHOT_SET("30-products", shootProducts); at namespace scope in a .cpp of this folder.
#define TOVRA_SHOT_SET(name, fn) \
    static const bool TOVRA_SHOT_SET_CAT(kShotSetRegistered_, __COUNTER__) = ::shots::registerShotSet(name, fn)
