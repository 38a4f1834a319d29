// The process arguments through the system's own command-line splitter.
#include "host/win_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WinArgsTest, TheShellSplitsAndEveryArgumentAfterTheProgramIsKept) {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> want;
    };
    // Each line starts with the program name, which argumentsOf drops, even when it is a quoted
    // path with spaces; a backslash before a quote gives a literal quote inside an argument.
    const Case cases[] = {
        {L"tovra.exe", {}},
        {L"tovra.exe a \"b c\" d\\\"e", {"a", "b c", "d\"e"}},
        {L"\"C:\\Program Files\\Tovra\\tovra.exe\" --x", {"--x"}},
        {L"tovra.exe \x062A\x0648\x0641\x0631\x0627", {"\xD8\xAA\xD9\x88\xD9\x81\xD8\xB1\xD8\xA7"}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::argumentsOf(c.line), c.want);
}

TEST(WinArgsTest, Utf16ToUtf8GivesEmptyForNothingAndForBrokenText) {
    EXPECT_EQ(host::utf8FromUtf16(nullptr), "");
    EXPECT_EQ(host::utf8FromUtf16(L""), "");
    // A high surrogate with no low surrogate after it fails the whole conversion, giving empty and
    // not a partial result.
    const wchar_t unpaired[] = {L'a', wchar_t(0xD800), L'b', 0};
    EXPECT_EQ(host::utf8FromUtf16(unpaired), "");
    const wchar_t pair[] = {wchar_t(0xD83D), wchar_t(0xDE00), 0};  // one emoji: four bytes
    EXPECT_EQ(host::utf8FromUtf16(pair), "\xF0\x9F\x98\x80");
    // An argument of an unpaired surrogate becomes empty; the others stay.
    const wchar_t line[] = {L't', L' ', L'x', L' ', wchar_t(0xDC00), L' ', L'y', 0};
    EXPECT_EQ(host::argumentsOf(line), (std::vector<std::string>{"x", "", "y"}));
}

TEST(WinArgsTest, AtMost32767UnitsAreConverted) {
    const std::wstring longText(40000, L'a');
    // Input longer than 32767 UTF-16 units is cut to 32767, and exactly 32767 passes whole; each
    // ASCII unit becomes one UTF-8 byte, so the sizes match.
    EXPECT_EQ(host::utf8FromUtf16(longText.c_str()), std::string(32767, 'a'));
    const std::wstring exact(32767, L'b');
    EXPECT_EQ(host::utf8FromUtf16(exact.c_str()).size(), 32767u);
}

}  // namespace
