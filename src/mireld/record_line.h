#pragma once
// The bytes of a record line as commits and compactions write them.
#include "mireld/immutable_record.h"
#include "mireld/internal_only.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace mireld {

// The "store" member of a store's record lines, made once per store: empty for the main store,
// whose lines name none.
QByteArray storeMember(const QString& storeName);

// Appends one record line and its line feed: "key", "deleted" for a deletion, "store" unless the
// main store, "value" unless deleted; each member value as the codec writes it.
void appendRecordLine(QByteArray& out, QByteArrayView storeMember, const ImmutableMireldRecord& record);

}  // namespace mireld
