#include "mireld/field_path.h"

#include <QStringList>

namespace mireld {

namespace {

// A list index is a plain decimal number from 0; anything else ("-1", "+1", "1.0", "") is not.
qsizetype parseIndex(const QString& text) {
    if (text.isEmpty()) return -1;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return -1;
    bool ok = false;
    const qlonglong index = text.toLongLong(&ok);
    return ok ? qsizetype(index) : -1;
}

}  // namespace

FieldPath::FieldPath(const QString& field) {
    if (field == u"_key") {
        _kind = Kind::Key;
        return;
    }
    if (field == u"_value") {
        _kind = Kind::WholeValue;
        return;
    }
    _kind = Kind::Inside;
    // A key enclosed in backticks is taken whole, so map keys holding dots stay reachable.
    const QStringList texts = field.size() >= 2 && field.startsWith(u'`') && field.endsWith(u'`')
                                  ? QStringList{field.mid(1, field.size() - 2)}
                                  : field.split(u'.');
    _parts.reserve(std::size_t(texts.size()));
    for (const QString& text : texts) _parts.push_back(Part{text, text == u"@", parseIndex(text)});
}

}  // namespace mireld
