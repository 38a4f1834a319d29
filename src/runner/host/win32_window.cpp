/*
 * Runs one top-level window per object over a single shared window class. The class is registered
 * on demand through a function-local WindowClass book, which is told of each object made and gone
 * and each window destroyed; its table of system calls also lets host_logic work out the opening
 * rectangle and the title-bar theme. open creates the window with this object as its creation
 * parameter, and windowProc stores that pointer at WM_NCCREATE so later messages reach the virtual
 * messageHandler, which subclasses override and chain to. WM_DESTROY, whether it comes from
 * destroy or from the user closing the window, unhooks the object, runs onDestroyed and, when
 * asked, ends the message loop.
 */
#include "host/win32_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace host {
namespace {

const wchar_t kClassName[] = L"TOVRA_HOST_WINDOW";

// Not in every SDK's headers.
constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
#ifndef WM_DWMCOLORIZATIONCOLORCHANGED
#define WM_DWMCOLORIZATIONCOLORCHANGED 0x0320
#endif

// Redraws the whole client area on every resize, so a child that has been moved never leaves stale
// edges behind.
bool registerWindowClass() {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Win32Window::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(101));
    wc.lpszClassName = kClassName;
    // Left registered by a window of an earlier object that was still being destroyed.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Falls back to 96 when the monitor's effective DPI cannot be read, and gives only the horizontal
// value, so the caller scales both axes by it.
std::uint32_t dpiNear(int x, int y) {
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96, dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return 96;
    return dpiX;
}

// RRF_RT_REG_DWORD accepts only a DWORD value, so a missing key, a missing value or one of another
// type all give nullopt rather than a guess.
std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::uint32_t(value);
}

void setDarkTitleBar(std::uintptr_t window, bool dark) {
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window), kDarkModeAttribute, &value, sizeof value);
}

// Present from Windows 10 1607 only, and superseded by PerMonitorV2: looked up, never required.
void enableNonClientDpiScaling(HWND window) {
    // Searched for in System32 only; FreeLibrary afterwards only balances this load's reference,
    // since the process already has User32 loaded for its windows.
    HMODULE user32 = LoadLibraryExW(L"User32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (user32 == nullptr) return;
    using Fn = BOOL(WINAPI*)(HWND);
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(window);
    FreeLibrary(user32);
}

}  // namespace

WindowClass& Win32Window::windowClass() {
    // Built once, on the first call, from any object; every later object shares the same book and
    // the same calls.
    static WindowClass book(WindowCalls{registerWindowClass,
                                        [] { return UnregisterClassW(kClassName, GetModuleHandleW(nullptr)) != 0; }, dpiNear,
                                        readAppsUseLightTheme, setDarkTitleBar});
    return book;
}

const wchar_t* Win32Window::className() { return kClassName; }

Win32Window::Win32Window() { windowClass().objectMade(); }

Win32Window::~Win32Window() {
    windowClass().objectGone();
    destroy();
}

bool Win32Window::open(const std::wstring& title, POINT origin, SIZE size) {
    // Opening again first tears down any window this object already has, so an object never owns
    // two.
    destroy();
    if (!windowClass().ensureRegistered()) return false;
    const Rect r = openingRect(windowClass().calls(), origin.x, origin.y, size.cx, size.cy);
    // No WS_VISIBLE, so the window stays hidden until show. The last argument, this, comes back to
    // windowProc as lpCreateParams at WM_NCCREATE.
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, r.x, r.y, r.width, r.height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) return false;
    applyTitleBarTheme(window);
    return onCreated();
}

void Win32Window::destroy() {
    onDestroyed();
    if (_window != nullptr) {
        DestroyWindow(_window);
        _window = nullptr;
    }
    windowClass().windowDestroyed();
}

void Win32Window::show() {
    if (_window != nullptr) ShowWindow(_window, SW_SHOWNORMAL);
}

void Win32Window::attachChild(HWND child) {
    // Stored before the checks, so WM_SIZE and WM_ACTIVATE act on the child even when it was
    // handed over with no window open.
    _child = child;
    if (child == nullptr || _window == nullptr) return;
    // A popup made elsewhere becomes a true child: clipped to the window and moved with it.
    SetWindowLongPtrW(child, GWL_STYLE, (GetWindowLongPtrW(child, GWL_STYLE) & ~LONG_PTR(WS_POPUP)) | WS_CHILD | WS_VISIBLE);
    SetParent(child, _window);
    const RECT frame = clientRect();
    MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::clientRect() const {
    RECT frame{};
    if (_window != nullptr) GetClientRect(_window, &frame);
    return frame;
}

void Win32Window::applyTitleBarTheme(HWND window) {
    host::applyTitleBarTheme(windowClass().calls(), reinterpret_cast<std::uintptr_t>(window));
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before WM_NCCREATE, or after WM_DESTROY has cleared the pointer, find
    // user data 0 and go straight to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // Set here rather than after CreateWindowExW returns, so handlers running during creation
        // can already use clientRect and handle.
        self->_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->messageHandler(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            _window = nullptr;
            // The window is gone: its procedure must not reach this object any more.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            onDestroyed();
            windowClass().windowDestroyed();
            if (_quitOnClose) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (_child != nullptr) {
                const RECT frame = clientRect();
                MoveWindow(_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (_child != nullptr) SetFocus(_child);
            return 0;
        case WM_DPICHANGED: {
            // lParam points to the rectangle Windows suggests for the new DPI; taking it as it is
            // keeps the window the same physical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Sent when the system's colour settings change, which is when the light or dark
            // setting may have flipped.
            applyTitleBarTheme(window);
            return 0;
        default:
            break;
    }
    // Once WM_DESTROY has cleared _window, the handle the message came with is used instead.
    return DefWindowProcW(_window != nullptr ? _window : window, message, wparam, lparam);
}

}  // namespace host
