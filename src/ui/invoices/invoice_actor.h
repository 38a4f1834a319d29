#pragma once
// Who posts from the back office: the signed-in user, else the users service's own actor.
#include "services/errors/engine_error.h"

namespace ui {

struct ShopContext;

services::Actor actorOf(const ShopContext& shop);

}  // namespace ui
