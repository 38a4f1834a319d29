#pragma once
// The folder of the running executable as the operating system reports it.
#include <QString>

namespace platform {

QString systemExecutableDir();

}  // namespace platform
