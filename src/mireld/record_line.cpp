/*
 * Writes the bytes of record lines, with each store's member built once and reused for every line
 * of that store.
 */
#include "mireld/record_line.h"

#include "mireld/json_writer.h"

namespace mireld {

QByteArray storeMember(const QString& storeName) {
    QByteArray member;
    if (storeName != ImmutableMireldRecord::mainStoreName()) {
        member = QByteArrayLiteral(",\"store\":");
        JsonWriter::append(member, Value(storeName));
    }
    return member;
}

void appendRecordLine(QByteArray& out, QByteArrayView storeMember, const ImmutableMireldRecord& record) {
    out.append(QByteArrayView("{\"key\":"));
    JsonWriter::appendEncoded(out, record.key());
    // The deleted member comes before the store member and the value member after it.
    if (record.deleted()) out.append(QByteArrayView(",\"deleted\":true"));
    out.append(storeMember);
    // A deletion line carries only its key, deleted flag and store member, with no value.
    if (!record.deleted()) {
        out.append(QByteArrayView(",\"value\":"));
        JsonWriter::appendEncoded(out, record.rawValue());
    }
    out.append(QByteArrayView("}\n"));
}

}  // namespace mireld
