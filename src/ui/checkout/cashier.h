#pragma once
// The signed-in user as the checkout's rules see them: the rights they hold,
// their own largest discount, and their audit lines, written through the session.
#include "services/checkout/checkout.h"

namespace ui {

class Session;

// session outlives the answer (its audit writes through it).
services::Cashier cashierOf(Session& session);

}  // namespace ui
