/*
 * Turns the process's UTF-16 command line into UTF-8 arguments through the shell's splitter, one
 * code-unit-counted conversion per argument.
 */
#include "host/win_args.h"

#include <windows.h>
#include <shellapi.h>

namespace host {

std::string utf8FromUtf16(const wchar_t* text) {
    if (text == nullptr) return {};
    int length = 0;
    while (length < 32767 && text[length] != 0) ++length;
    if (length == 0) return {};
    // First call only measures; the second must write exactly that many bytes.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(std::size_t(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), size, nullptr, nullptr) != size)
        return {};
    return out;
}

std::vector<std::string> argumentsOf(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(commandLine, &count);
    if (argv == nullptr) return {};
    std::vector<std::string> args;
    // Starts at 1 to drop the program path.
    for (int i = 1; i < count; ++i) args.push_back(utf8FromUtf16(argv[i]));
    LocalFree(argv);
    return args;
}

std::vector<std::string> commandLineArguments() { return argumentsOf(GetCommandLineW()); }

}  // namespace host
