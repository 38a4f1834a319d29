/*
 * Writes a snapshot as its reference's text followed by its value's.
 */
#include "mireld/mireld_record_snapshot.h"

namespace mireld {

QString MireldRecordSnapshot::toString() const {
    return _ref.toString() + QLatin1Char(' ') + _value.toString();
}

}  // namespace mireld
