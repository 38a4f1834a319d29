#pragma once
// The process's arguments as UTF-8 texts (Windows only).
#include <string>
#include <vector>

namespace host {

// UTF-16 to UTF-8: null or empty gives ""; at most the first 32767 code units are taken; text
// that is not valid UTF-16 (an unpaired surrogate) gives "".
std::string utf8FromUtf16(const wchar_t* text);

// The arguments after the program path of a command line, split the way the shell splits
// them; an empty list when it cannot be split.
std::vector<std::string> argumentsOf(const wchar_t* commandLine);

// argumentsOf the process's own command line.
std::vector<std::string> commandLineArguments();

}  // namespace host
