#pragma once
// Every identifier the system stores: record ids, PIN salts and invoice numbers.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace core {

// A version-7 UUID in its 36-character lower-case form: 48 bits of milliseconds since the
// epoch (ms, or the clock's now), the version, 74 random bits and the variant. Ids of a later
// millisecond sort after those of an earlier one.
QString uuidV7(std::optional<qint64> ms = std::nullopt);

// 12 characters drawn uniformly from an alphabet without look-alikes (no l, o, 0 or 1).
QString shortId();

// prefix-middle-counter, the counter padded with zeros to at least 6 digits: 01-P1-000123.
QString invoiceNo(const QString& prefix, const QString& middle, qint64 counter);

}  // namespace core
