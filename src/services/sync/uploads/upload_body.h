#pragma once
// The body of one multi-path merge: child paths in the order they were added, each value
// already written as compact JSON. A busy shop's whole stock map (50,000 entries) is written
// once, slice by slice, and never held as one map whose every insert would search its keys.
#include "mireld/value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

namespace services {

class UploadBody {
  public:
    // A later value for the same path replaces the earlier one in its place.
    void add(const QString& path, const mireld::Value& value);
    void addJson(const QString& path, QByteArray json);
    bool contains(const QString& path) const { return _index.contains(path); }
    bool isEmpty() const { return _items.isEmpty(); }
    qsizetype size() const { return _items.size(); }
    // {"path":value,...}
    QByteArray json() const;

  private:
    QList<std::pair<QString, QByteArray>> _items;
    QHash<QString, qsizetype> _index;
};

// A JSON object written member by member, for members whose keys are known to differ.
class JsonObjectText {
  public:
    void add(const QString& key, const QByteArray& json);
    bool isEmpty() const { return _count == 0; }
    QByteArray finish();

  private:
    QByteArray _text = QByteArrayLiteral("{");
    qsizetype _count = 0;
};

}  // namespace services
