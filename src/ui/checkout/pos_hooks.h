#pragma once
// The checkout's hooks: the eight operations the shell's function keys run on the open checkout
// (focus the code field, customer, invoice discount, catalogue, resume, hold, clear, pay). The
// checkout screen fills them when it is built and empties them when it goes, so a key pressed
// while no checkout exists finds an empty slot and does nothing.
#include <functional>

namespace ui {

struct PosHooks {
    std::function<void()> posFocusSearch;      // F2
    std::function<void()> posPickCustomer;     // F3
    std::function<void()> posInvoiceDiscount;  // F4
    std::function<void()> posOpenCatalog;      // F5
    std::function<void()> posResume;           // F9 with an empty cart
    std::function<void()> posHold;             // F9 with lines in the cart
    std::function<void()> posClear;            // F11
    std::function<void()> posPay;              // F12

    void clear() { *this = PosHooks{}; }
};

// The process's one set of hooks (UI thread only).
PosHooks& posHooks();

// Runs a hook when it is set; answers whether it ran.
inline bool runPosHook(const std::function<void()>& hook) {
    if (!hook) return false;
    hook();
    return true;
}

}  // namespace ui
