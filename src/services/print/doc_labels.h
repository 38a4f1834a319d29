#pragma once
// The document kinds the system prints, each with its title: the vocabulary of print routes.
//
// A print job is named by its kind's title, and the printing settings show each route and each
// print-log entry under it. Titles are translated at every call, so they come out in the
// language active at that moment.
#include <QList>
#include <QString>
#include <QStringView>

namespace print {

struct DocKind {
    QString key;
    QString title;

    bool operator==(const DocKind&) const = default;
};

class Doc {
  public:
    // The fifteen kinds in their fixed order, titles in the interface language.
    static QList<DocKind> labels();
    // The kind's title, or the key itself when the kind is not one of the fifteen.
    static QString title(QStringView kind);
};

}  // namespace print
