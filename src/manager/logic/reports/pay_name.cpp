/*
 * Looks up a payment key's label, falling back to the key itself.
 */
#include "manager/logic/reports/pay_name.h"

#include "data/pay.h"

namespace manager {

QString payName(const QString& key) { return data::Pay::labels().value(key, key); }

}  // namespace manager
