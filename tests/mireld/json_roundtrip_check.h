#pragma once
// The property every line of the database keeps, shared by the randomised test and the fuzz
// target: reading arbitrary bytes never crashes, and a value that passes the write check
// goes value -> line -> value -> line with both lines byte-identical.
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/value_check.h"
#include "platform/file_system.h"

#include <optional>
#include <string>

namespace mireld::testing {

inline QByteArray lineOf(const Value& v) {
    return JsonWriter::write(mireldDefaultJsonEncodableCodec().encode(v));
}

// Empty when the value round-trips; otherwise what went wrong.
inline std::string roundTripFault(JsonReader& reader, const Value& value) {
    const QByteArray first = lineOf(value);
    Value back;
    try {
        back = reader.read(first);
    } catch (const MireldError& e) {
        return "written line does not read back: " + std::string(e.what()) + " in " + first.toStdString();
    }
    if (!(back == value))
        return "read back differently: " + first.toStdString() + " -> " + back.toString().toStdString();
    const QByteArray second = lineOf(back);
    if (second != first) return "lines differ: " + first.toStdString() + " / " + second.toStdString();
    return {};
}

// Reads arbitrary bytes; when they make a value that passes the write check, that value
// must round-trip. Empty on success.
inline std::string arbitraryBytesFault(JsonReader& reader, QByteArrayView bytes) {
    Value v;
    try {
        v = reader.read(bytes);
    } catch (const FormatError&) {
        return {};
    }
    try {
        sanitizeInputValue(v);
    } catch (const ArgumentError&) {
        return {};
    }
    return roundTripFault(reader, v);
}

// Commits a record holding the value to a database in folder (made empty first), opens the file again and
// reads the record back: a committed value must come back equal, or its commit must have been
// refused. Empty on success.
inline std::string committedValueFault(const QString& folder, const Value& member) {
    // Records are maps (a put takes one); the value is its one member.
    const Value value(ValueMap{{QStringLiteral("v"), member}});
    DatabaseFactoryIo factory(platform::FileSystem::standard());
    const QString path = folder + QStringLiteral("/fuzz.db");
    const QString store = QStringLiteral("s");
    const Value key(QStringLiteral("k"));
    DatabaseOpenOptions empty;
    empty.mode = DatabaseMode::empty;
    try {
        sanitizeInputValue(value);  // as a record's put does before its transaction
    } catch (const ArgumentError&) {
        return {};
    }
    try {
        std::shared_ptr<MireldDatabase> db = factory.openDatabaseWithOptions(path, empty);
        try {
            db->transaction([&](MireldTransaction& txn) { txn.store(store).txnPut(txn, value, key); });
        } catch (const ArgumentError&) {
            db->close();
            return {};  // refused before anything was written
        }
        db->close();
        db = factory.openDatabase(path);
        const bool repaired = db->wasRepaired();
        const std::optional<Value> back = db->store(store).read(key, nullptr);
        db->close();
        if (repaired) return "the committed file of " + value.toString().toStdString() + " reads as damaged";
        if (!back) return "the committed record is gone";
        if (!(*back == value))
            return "the committed record " + value.toString().toStdString() + " reads back as " +
                   back->toString().toStdString();
    } catch (const MireldError& e) {
        return std::string("open, commit or reopen failed: ") + e.what();
    }
    return {};
}

}  // namespace mireld::testing
