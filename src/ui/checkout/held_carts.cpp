/*
 * One list of held carts for the whole process, created on first call.
 */
#include "ui/checkout/held_carts.h"

namespace ui {

QList<HeldCart>& heldCarts() {
    static QList<HeldCart> held;
    return held;
}

}  // namespace ui
