// The Windows host's window on the stand-in engine (data/app.so beside this test), and the
// program tovra.exe started as a process.
#include "host/host_window.h"
#include "host/win_args.h"
#include "platform/win/module_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
// Defined only when the SDK headers lack it, so the test can send the colour-change message
// itself.
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

// The folder of the running test executable, where the trace files are written and the engine
// library and the program under test are found.
std::wstring exeDir() { return host::folderOf(platform::win::executablePath(), true); }

// Uses the host's own UTF-16 to UTF-8 helper, so paths reach the engine project converted as the
// host converts them; an unpaired surrogate would give an empty string.
std::string narrow(const std::wstring& w) { return host::utf8FromUtf16(w.c_str()); }

// A missing file gives an empty list and not an error, because a failed ifstream ends the loop at
// once.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// Pumps messages until the predicate holds or about ten seconds passed.
template <class F>
bool pumpUntil(F done) {
    // 1000 rounds of draining the queue and sleeping 10 ms give the ten-second limit; the
    // predicate is checked once more after the loop, so a success in the last round still counts.
    for (int i = 0; i < 1000 && !done(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    return done();
}

void setTheme(DWORD value) {
    // Writes the per-user light-theme flag: 0 leads to a dark title bar and 1 to a light one, as
    // the darkCalls expectations below show; the result of the write is ignored.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                    L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
}

class HostWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own trace file named after it, deleted first so that lines from an
        // earlier run cannot satisfy the checks.
        trace = narrow(exeDir()) + "\\trace-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
        DeleteFileA(trace.c_str());
        // The third test relies on the started program seeing these values, since runProgram
        // passes no environment block of its own.
        _putenv_s("TOVRA_STUB_TRACE", trace.c_str());
        _putenv_s("TOVRA_STUB_REFUSE", "0");
        _putenv_s("TOVRA_STUB_CLOSE", "0");
        // The real dark-title-bar hook is wrapped so every call is recorded in darkCalls and still
        // forwarded; TearDown puts it back because the window class is shared by all tests.
        auto& calls = host::Win32Window::windowClass().calls();
        realDark = calls.setDarkTitleBar;
        calls.setDarkTitleBar = [this](std::uintptr_t window, bool dark) {
            darkCalls.push_back(dark);
            realDark(window, dark);
        };
        paths = host::projectPaths(exeDir(), true);
        // A null table aborts SetUp, and gtest then skips the test body.
        api = host::loadEngine(paths.appLibrary);
        ASSERT_NE(api, nullptr);
    }
    void TearDown() override { host::Win32Window::windowClass().calls().setDarkTitleBar = realDark; }

    host::EngineProject project() const {
        // The last member is the argument list for the engine; "b c" checks that an argument with
        // a space stays one argument, seen in the trace as [b c].
        return {narrow(paths.assets), narrow(paths.icuData), narrow(paths.appLibrary), {"a", "b c"}};
    }

    std::string trace;
    std::function<void(std::uintptr_t, bool)> realDark;
    std::vector<bool> darkCalls;
    host::ProjectPaths<std::wstring> paths;
    const TovraEngineApi* api = nullptr;
};

TEST_F(HostWindowTest, OpensScaledHiddenUntilTheFirstFrameAndFollowsTheTheme) {
    setTheme(0);
    auto window = std::make_unique<host::HostWindow>(api, project());
    ASSERT_TRUE(window->open(L"Tovra", POINT{10, 10}, SIZE{1280, 720}));
    ASSERT_TRUE(host::Win32Window::windowClass().registered());
    HWND hwnd = window->handle();
    RECT r{};
    GetWindowRect(hwnd, &r);
    // The expected rectangle comes from the host's own openingRect over the same calls table, so
    // the test checks the placement as the host computes it, not a fixed pixel size.
    const host::Rect want = host::openingRect(host::Win32Window::windowClass().calls(), 10, 10, 1280, 720);
    EXPECT_EQ((host::Rect{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)}), want);
    EXPECT_FALSE(IsWindowVisible(hwnd));  // nothing on screen before the engine's first frame
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(hwnd) != 0; }));
    // Exactly one title-bar call, and a dark one, because the theme flag was set to 0 before
    // opening.
    EXPECT_EQ(darkCalls, std::vector<bool>{true});

    const auto lines = readLines(trace);
    std::vector<std::string> order;
    for (const auto& l : lines)
        if (l.rfind("regist", 0) == 0 || l == "first-frame" || l.rfind("create", 0) == 0) order.push_back(l);
    // Six lines: the engine created with its arguments, then a registrar line and a register line
    // for each of the two plugins, and the first frame last.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0].rfind("create ", 0), 0u);
    EXPECT_NE(order[0].find(" [a] [b c]"), std::string::npos);
    EXPECT_EQ(order[1], "registrar printing");
    EXPECT_EQ(order[2], "register-printing printing");
    EXPECT_EQ(order[3], "registrar url_launcher");
    EXPECT_EQ(order[4], "register-url_launcher url_launcher");
    EXPECT_EQ(order[5], "first-frame");

    // The theme switched while the program runs: the colour-change message reapplies it.
    setTheme(1);
    // SendMessageW runs the window procedure before it returns, so darkCalls can be checked right
    // after without pumping.
    SendMessageW(hwnd, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    EXPECT_EQ(darkCalls, (std::vector<bool>{true, false}));

    // Destroying the host must destroy the window and unregister the shared class, leaving nothing
    // for the next test.
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(host::Win32Window::windowClass().registered());
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), host::Win32Window::className(), &info));
    EXPECT_TRUE(contains(readLines(trace), "destroy"));
}

TEST_F(HostWindowTest, ARefusedViewOpensNothing) {
    _putenv_s("TOVRA_STUB_REFUSE", "1");
    auto window = std::make_unique<host::HostWindow>(api, project());
    EXPECT_FALSE(window->open(L"Tovra", POINT{10, 10}, SIZE{1280, 720}));
    HWND hwnd = window->handle();
    // A refused open may leave no handle at all, so either a null handle or an invisible window
    // passes.
    EXPECT_FALSE(hwnd != nullptr && IsWindowVisible(hwnd));
    window.reset();
    EXPECT_FALSE(host::Win32Window::windowClass().registered());
    EXPECT_TRUE(contains(readLines(trace), "refused"));
    EXPECT_FALSE(contains(readLines(trace), "first-frame"));
}

// Runs tovra.exe beside this test; answers its exit code.
DWORD runProgram(const std::wstring& args) {
    // The executable path is quoted in case the folder holds spaces; args is appended as it is, so
    // callers quote their own arguments.
    std::wstring line = L"\"" + exeDir() + L"\\tovra.exe\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // 9999 marks a start failure and 9998 an exit code that could not be read; if the 60-second
    // wait times out, GetExitCodeProcess reports STILL_ACTIVE, which also fails the expectations.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, exeDir().c_str(), &si, &pi))
        return 9999;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 9998;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST_F(HostWindowTest, TheProgramEndsWithZeroAfterItsWindowClosesAndOneWhenRefused) {
    _putenv_s("TOVRA_STUB_CLOSE", "1");
    DeleteFileA(trace.c_str());  // the program's own calls only
    EXPECT_EQ(runProgram(L"x \"y z\""), 0u);
    auto lines = readLines(trace);
    ASSERT_FALSE(lines.empty());
    // The quoted "y z" must reach the engine as one argument next to x.
    EXPECT_NE(lines[1].find(" [x] [y z]"), std::string::npos) << lines[1];
    EXPECT_TRUE(contains(lines, "first-frame"));
    EXPECT_TRUE(contains(lines, "destroy"));

    DeleteFileA(trace.c_str());
    _putenv_s("TOVRA_STUB_REFUSE", "1");
    // With the view refused, the program must end with 1 and never draw a first frame.
    EXPECT_EQ(runProgram(L""), 1u);
    lines = readLines(trace);
    EXPECT_TRUE(contains(lines, "refused"));
    EXPECT_FALSE(contains(lines, "first-frame"));
}

}  // namespace
