#pragma once
// The one constant Arabic-to-English table behind tr and trf.
//
// Its rows are the file text_table.jsonl, built into the program: one JSON object per line,
// {"ar": exact Arabic source text, "en": English text or empty}. A key matches only the
// identical text, every character counting. A row whose English is still empty shows the
// Arabic, exactly like a text without a row.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace i18n {

class TextTable {
  public:
    // The table built into the program, parsed once at its first use.
    static const TextTable& instance();

    // Parses JSON lines. Never throws: a line that is not such an object, an empty key or a
    // repeated key (the first row wins) is skipped and described in problems().
    static TextTable fromJsonLines(const QByteArray& data);

    // The English of a source text, or nullptr when there is none.
    const QString* english(const QString& arabic) const;

    qsizetype rowCount() const { return _keys.size(); }            // distinct keys
    qsizetype translatedCount() const { return _english.size(); }  // rows with English
    const QStringList& keys() const { return _keys; }              // in file order
    const QStringList& problems() const { return _problems; }

  private:
    QHash<QString, QString> _english;
    QStringList _keys;
    QStringList _problems;
};

}  // namespace i18n
