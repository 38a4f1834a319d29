#pragma once
// The current Windows user's data protection on plain bytes, without Qt, so the Windows tests
// run it. Sealed bytes open only for the same user on the same machine, and only with the
// same entropy. Both answer nullopt when Windows refuses; neither ever shows a prompt.
#include <optional>
#include <string>
#include <string_view>

namespace platform::win {

std::optional<std::string> dpapiSeal(std::string_view plain, std::string_view entropy);
std::optional<std::string> dpapiOpen(std::string_view sealed, std::string_view entropy);

// The last error of the calling thread, for a warning line.
unsigned long lastError();

}  // namespace platform::win
