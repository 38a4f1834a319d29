#pragma once
// The gate's screens of the shop face: the welcome slides (their end stores welcomeSeen), the
// first-run setup, the PIN login and the shell.
#include "ui/shell/gate.h"

namespace ui {

class ShiftState;
struct ShopContext;

GateScreens shopScreens(ShopContext& shop, ShiftState& shift);

}  // namespace ui
