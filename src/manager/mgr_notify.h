#pragma once
// The sale notifications' switch. This build has no notifications: only "off" is accepted.
#include "mireld/value.h"

#include <QString>
#include <optional>

namespace manager {

class MgrNotify {
  public:
    // Applies a mode with the owner's credentials; none, or the text the caller shows.
    static std::optional<QString> apply(const QString& mode, const mireld::ValueMap& creds);
};

}  // namespace manager
