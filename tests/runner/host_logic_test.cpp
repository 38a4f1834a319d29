/*
 * Tests the host's window logic against a fake system: scaling a rectangle by monitor DPI, asking
 * the DPI at the opening rectangle's origin, setting the title bar from the theme value, counting
 * window objects to decide when the window class is registered and unregistered, and building
 * install paths beside the executable. FakeSystem hands host::WindowCalls lambdas that log each
 * system call as a string, so each test checks both the result and the exact calls made, in order.
 * Its flags make registration fail or unregistration refuse, to drive the class's edge cases.
 */
#include "host/host_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HostLogicTest, TheWindowScalesWithTheMonitorAndTruncates) {
    struct Case {
        std::uint32_t dpi;
        host::Rect want;
    };
    // The scale is dpi / 96: at 144 it is 1.5, so 10 → 15 and 1280 → 1920; at 120 it is 1.25, so
    // 10 → 12.5 → 12, another truncation.
    const Case cases[] = {
        {144, {15, 15, 1920, 1080}},
        {120, {12, 12, 1600, 900}},
        {96, {10, 10, 1280, 720}},
        // 1.0729…: 10.73 → 10, 1373.3 → 1373, 772.5 → 772 (toward zero, not rounded)
        {103, {10, 10, 1373, 772}},
        {168, {17, 17, 2240, 1260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(host::scaledRect(10, 10, 1280, 720, c.dpi), c.want);
    }
}

// The fields choose what each lambda answers; table() captures this, so the FakeSystem must
// outlive the table and any WindowClass built from it.
struct FakeSystem {
    std::uint32_t dpi = 96;
    std::optional<std::uint32_t> theme;
    std::vector<std::string> calls;
    bool registerFails = false;
    bool classHasWindows = false;

    host::WindowCalls table() {
        host::WindowCalls t;
        t.registerClass = [this] {
            calls.push_back("register");
            return !registerFails;
        };
        t.unregisterClass = [this] {
            calls.push_back("unregister");
            return !classHasWindows;
        };
        t.dpiNearPoint = [this](int x, int y) {
            calls.push_back("dpi " + std::to_string(x) + "," + std::to_string(y));
            return dpi;
        };
        // Reading the theme logs nothing, so each theme case sees only title-bar calls.
        t.readAppsUseLightTheme = [this] { return theme; };
        t.setDarkTitleBar = [this](std::uintptr_t w, bool dark) {
            calls.push_back("dark " + std::to_string(w) + (dark ? " on" : " off"));
        };
        return t;
    }
};

TEST(HostLogicTest, TheOpeningRectangleAsksTheMonitorAtTheOrigin) {
    FakeSystem sys;
    sys.dpi = 144;
    // Only one DPI query is made, at the origin (10, 10); 144 DPI then scales the whole rectangle
    // by 1.5.
    EXPECT_EQ(host::openingRect(sys.table(), 10, 10, 1280, 720), (host::Rect{15, 15, 1920, 1080}));
    EXPECT_EQ(sys.calls, std::vector<std::string>{"dpi 10,10"});
}

TEST(HostLogicTest, TheTitleBarFollowsTheThemeValue) {
    struct Case {
        std::optional<std::uint32_t> value;
        std::vector<std::string> want;
    };
    // Only 0 turns the dark bar on, every other value turns it off, and an unreadable value makes
    // no call at all.
    const Case cases[] = {
        {0u, {"dark 7 on"}},
        {1u, {"dark 7 off"}},
        {2u, {"dark 7 off"}},
        {std::nullopt, {}},  // unreadable: the system's default look stays
    };
    for (const Case& c : cases) {
        FakeSystem sys;
        sys.theme = c.value;
        host::applyTitleBarTheme(sys.table(), 7);
        EXPECT_EQ(sys.calls, c.want);
    }
}

// Making objects registers nothing; ensureRegistered registers on first need, and unregistering
// waits until no object is left and a window is destroyed.
TEST(HostLogicTest, TheClassLivesFromTheFirstOpenToTheLastWindowObject) {
    FakeSystem sys;
    host::WindowClass cls(sys.table());
    cls.objectMade();
    cls.objectMade();
    EXPECT_FALSE(cls.registered());
    ASSERT_TRUE(cls.ensureRegistered());
    ASSERT_TRUE(cls.ensureRegistered());  // once only
    EXPECT_EQ(sys.calls, std::vector<std::string>{"register"});
    // One of two objects goes: its window's destruction keeps the class for the other.
    cls.objectGone();
    cls.windowDestroyed();
    EXPECT_TRUE(cls.registered());
    cls.objectGone();
    cls.windowDestroyed();
    EXPECT_FALSE(cls.registered());
    EXPECT_EQ(cls.live(), 0);
    EXPECT_EQ(sys.calls, (std::vector<std::string>{"register", "unregister"}));
    // A new window registers it again.
    cls.objectMade();
    EXPECT_TRUE(cls.ensureRegistered());
    EXPECT_EQ(sys.calls.back(), "register");
}

// When unregisterClass answers false the class stays registered, and the next windowDestroyed
// tries again.
TEST(HostLogicTest, AClassStillHoldingItsWindowIsUnregisteredOnTheNextCall) {
    FakeSystem sys;
    host::WindowClass cls(sys.table());
    cls.objectMade();
    ASSERT_TRUE(cls.ensureRegistered());
    cls.objectGone();
    sys.classHasWindows = true;  // inside the window's own destroy message
    cls.windowDestroyed();
    EXPECT_TRUE(cls.registered());
    sys.classHasWindows = false;  // after the window is gone
    cls.windowDestroyed();
    EXPECT_FALSE(cls.registered());
    EXPECT_EQ(sys.calls, (std::vector<std::string>{"register", "unregister", "unregister"}));
}

// A failed registration leaves nothing to unregister, so no unregister call follows.
TEST(HostLogicTest, AClassThatFailsToRegisterIsNotUnregistered) {
    FakeSystem sys;
    sys.registerFails = true;
    host::WindowClass cls(sys.table());
    cls.objectMade();
    EXPECT_FALSE(cls.ensureRegistered());
    cls.objectGone();
    cls.windowDestroyed();
    EXPECT_EQ(sys.calls, std::vector<std::string>{"register"});
}

TEST(HostLogicTest, ProjectPathsAreAbsoluteUnderTheExecutablesFolder) {
    // folderOf drops the file name and projectPaths adds the data folder with the platform's
    // separator.
    const auto linux = host::projectPaths(host::folderOf(std::string("/opt/tovra/tovra"), false), false);
    EXPECT_EQ(linux.appLibrary, "/opt/tovra/data/app.so");
    EXPECT_EQ(linux.icuData, "/opt/tovra/data/icudtl.dat");
    EXPECT_EQ(linux.assets, "/opt/tovra/data/assets");
    EXPECT_TRUE(host::isAbsolutePath(linux.appLibrary, false));

    const std::wstring exe = L"C:\\Program Files\\Tovra\\tovra.exe";
    const auto win = host::projectPaths(host::folderOf(exe, true), true);
    EXPECT_EQ(win.appLibrary, L"C:\\Program Files\\Tovra\\data\\app.so");
    EXPECT_EQ(win.icuData, L"C:\\Program Files\\Tovra\\data\\icudtl.dat");
    EXPECT_EQ(host::projectPaths(host::folderOf(std::string("/tovra"), false), false).appLibrary, "/data/app.so");

    struct Case {
        const char* path;
        bool windows;
        bool absolute;
    };
    // A drive without a separator ("C:app.so") and a root without a drive ("\\app.so") are
    // relative on Windows; a UNC share is absolute; an empty path is never absolute.
    const Case cases[] = {
        {"data/app.so", false, false}, {"/data/app.so", false, true},       {"data\\app.so", true, false},
        {"C:\\x\\app.so", true, true}, {"\\\\server\\share\\app.so", true, true}, {"C:app.so", true, false},
        {"\\app.so", true, false},     {"", false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::isAbsolutePath(c.path, c.windows), c.absolute) << c.path;
    EXPECT_EQ(host::folderOf(std::string("tovra"), false), "");
}

}  // namespace
