/*
 * Loads the Arabic-to-English table from a built-in resource once, on first use, and answers
 * lookups from it. fromJsonLines reads one JSON object per line. It keeps the keys in file order,
 * stores only non-empty English texts, and records every skipped line as a problem instead of
 * failing. loadBuiltIn logs each of those problems as a warning.
 */
#include "core/text_table.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace i18n {

namespace {

const char* const kResource = ":/tovra/core/text_table.jsonl";

TextTable loadBuiltIn() {
    QFile file(QString::fromLatin1(kResource));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without the table every text shows in Arabic; say so once rather than fail the UI.
        qWarning().noquote() << "text table: cannot read" << kResource << "-" << file.errorString();
        return {};
    }
    TextTable table = TextTable::fromJsonLines(file.readAll());
    for (const QString& p : table.problems()) qWarning().noquote() << "text table:" << p;
    return table;
}

}  // namespace

const TextTable& TextTable::instance() {
    // A function-local static is initialised once, even with concurrent first calls, and it lives
    // until the program ends.
    static const TextTable table = loadBuiltIn();
    return table;
}

TextTable TextTable::fromJsonLines(const QByteArray& data) {
    TextTable t;
    QSet<QString> seen;
    // Lines are numbered from 1 in problem messages, counting blank lines too, so they match the
    // file.
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Line endings of "\r\n" are accepted by dropping the trailing carriage return before
        // parsing.
        if (line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            t._problems << where + QStringLiteral("not a JSON object (%1)").arg(err.errorString());
            continue;
        }
        const QJsonObject row = doc.object();
        const QJsonValue ar = row.value(QLatin1String("ar"));
        const QJsonValue en = row.value(QLatin1String("en"));
        // A missing "en" counts as an empty English text, but an "en" of any other type rejects
        // the row.
        if (!ar.isString() || ar.toString().isEmpty() || !(en.isString() || en.isUndefined())) {
            t._problems << where + QStringLiteral("needs a non-empty text \"ar\" and a text \"en\"");
            continue;
        }
        const QString key = ar.toString();
        // A repeated key is skipped, so the first row's English stands.
        if (seen.contains(key)) {
            t._problems << where + QStringLiteral("repeats the key \"%1\"").arg(key);
            continue;
        }
        seen.insert(key);
        t._keys << key;
        const QString english = en.toString();
        // Empty English is left out of the hash, so english() gives nullptr for it, as it does for
        // an unknown text.
        if (!english.isEmpty()) t._english.insert(key, english);
    }
    return t;
}

const QString* TextTable::english(const QString& arabic) const {
    const auto it = _english.constFind(arabic);
    // The pointer refers into the hash and is valid only while this table lives and is unchanged.
    return it == _english.constEnd() ? nullptr : &it.value();
}

}  // namespace i18n
