#pragma once
// Makes the references of stores whose keys are text and whose values are maps: every store of
// this system is reached through stringMapStoreFactory.
#include "mireld/mireld_store_ref.h"

#include <QString>

namespace mireld {

class StringMapStoreFactory {
  public:
    MireldStoreRef store(const QString& name) const { return MireldStoreRef(name); }
};

inline constexpr StringMapStoreFactory stringMapStoreFactory{};

}  // namespace mireld
