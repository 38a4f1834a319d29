#pragma once
// The label of a payment method key as the manager's screens show it.
#include <QString>

namespace manager {

// The method's label in the UI language, or the key itself when no label is known (a newer
// computer may send a method this phone does not list).
QString payName(const QString& key);

}  // namespace manager
