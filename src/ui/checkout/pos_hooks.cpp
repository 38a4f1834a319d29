/*
 * Holds the process's single shared set of checkout hooks, built on first use.
 */
#include "ui/checkout/pos_hooks.h"

namespace ui {

PosHooks& posHooks() {
    // Created on the first call and kept until the process ends.
    static PosHooks hooks;
    return hooks;
}

}  // namespace ui
