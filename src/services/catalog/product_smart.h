#pragma once
// Reading a product's name the way a shop owner does: its meaningful words, the kind of goods
// it names (from a built-in keyword table), how alike two names are, and the groups a smart
// category arrange would propose. Pure functions over names, with process-wide caches of the
// tokens and the kind of every distinct name seen (UI thread only; never cleared: a shop's
// names are few, and arranging calls these for every product on every use).
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace services {

// A proposed category: its name and the products that would go into it, in the given order.
struct SmartGroup {
    QString name;
    QStringList productIds;
    bool operator==(const SmartGroup&) const = default;
};

// The normalised words of a name: split at everything that is not a letter, words shorter
// than 2 characters and unit or size words dropped, a leading article taken off words of 5
// characters or more. Repeats stay.
QStringList productTokens(const QString& name);

// The kind of goods of the first word of the name that the keyword table knows, or "".
QString productKind(const QString& name);

// How alike two names are: the share of common words among all their words (0 when either
// has none), plus 0.5 when both have the same kind. From 0 to 1.5.
double nameSimilarity(const QString& a, const QString& b);

// Groups for the smart arrange, from (product id, name) pairs with distinct ids: a product
// with a kind joins its kind's group (kept whatever its size); any other joins the group of
// its first word, titled by the first word of the first such name as written, and kept only
// with two products or more. Largest first; equal sizes keep kind groups first, each in the
// order they first appeared.
QList<SmartGroup> proposeGroups(const QList<std::pair<QString, QString>>& names);

// The keyword table, in order: each kind with its keywords as written.
const QList<std::pair<QString, QStringList>>& productKindTable();

}  // namespace services
