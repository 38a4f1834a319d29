#pragma once
// The running executable's full path as Windows reports it, however long; empty when Windows
// cannot say. Qt-free: the host uses it before any toolkit is loaded.
#include <string>

namespace platform::win {

std::wstring executablePath();

}  // namespace platform::win
