#pragma once
// The phone's light taps on a touch. Desktops have none: every call does nothing.
namespace platform {

struct Haptics {
    static void selectionClick() {}
    static void lightImpact() {}
};

}  // namespace platform
