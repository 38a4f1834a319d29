#pragma once
// A plain top-level window that opens scaled to its monitor and follows the Windows dark
// setting in its title bar; it can host one child window filling its client area.
// Main thread only.
#include "host/host_logic.h"

#include <windows.h>

#include <string>

namespace host {

class Win32Window {
  public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Opens the window, hidden, at origin and size given in unscaled pixels, on the monitor
    // nearest the origin; false when the window or its created hook failed.
    bool open(const std::wstring& title, POINT origin, SIZE size);
    void destroy();
    void show();
    void attachChild(HWND child);
    void setQuitOnClose(bool quit) { _quitOnClose = quit; }
    RECT clientRect() const;
    HWND handle() const { return _window; }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static void applyTitleBarTheme(HWND window);
    // The window class's book, with the system calls it makes (tests may trace them).
    static WindowClass& windowClass();
    static const wchar_t* className();

  protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onCreated() { return true; }
    virtual void onDestroyed() {}

  private:
    bool _quitOnClose = false;
    HWND _window = nullptr;
    HWND _child = nullptr;
};

}  // namespace host
