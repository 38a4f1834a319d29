/*
 * Collects one merge's paths and their JSON text; add writes a value for addJson, and json joins
 * the paths into one object.
 */
#include "services/sync/uploads/upload_body.h"

#include "mireld/json_writer.h"

namespace services {

void UploadBody::add(const QString& path, const mireld::Value& value) {
    addJson(path, mireld::JsonWriter::write(value));
}

void UploadBody::addJson(const QString& path, QByteArray json) {
    // A repeated path overwrites its value in the slot _index points to, keeping its first
    // position.
    if (const auto it = _index.constFind(path); it != _index.cend()) {
        _items[*it].second = std::move(json);
        return;
    }
    _index.insert(path, _items.size());
    _items.append({path, std::move(json)});
}

QByteArray UploadBody::json() const {
    JsonObjectText out;
    for (const auto& [path, json] : _items) out.add(path, json);
    return out.finish();
}

void JsonObjectText::add(const QString& key, const QByteArray& json) {
    // A comma goes before every member except the first. The key is written as a quoted, escaped
    // JSON string.
    if (_count++ > 0) _text += ',';
    mireld::JsonWriter::append(_text, mireld::Value(key));
    _text += ':';
    _text += json;
}

// Moves the text out, so call it once; with no members it gives "{}".
QByteArray JsonObjectText::finish() {
    _text += '}';
    return std::move(_text);
}

}  // namespace services
