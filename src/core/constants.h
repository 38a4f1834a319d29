#pragma once
// The product's name and slogan and the fixed choice lists of the interface.
//
// kUnits, kExpenseCategories and kRoleNames are translated once, at their first use, and keep
// that language for the life of the process (the UI language then, or the receipt language
// when a printed document uses them first). kAdjustReasons, kAppName and kTagline follow the
// language in force at every call.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

namespace core {

// Keys (as stored in records) to labels, in the order the interface lists them.
class LabelMap {
  public:
    struct Entry {
        QString key;
        QString label;
    };

    LabelMap(std::initializer_list<Entry> entries) : _entries(entries) {}
    explicit LabelMap(QList<Entry> entries) : _entries(std::move(entries)) {}

    // The label of key, or fallback when the key is not listed.
    QString value(QStringView key, const QString& fallback = {}) const;
    bool contains(QStringView key) const;
    QStringList keys() const;
    qsizetype size() const { return _entries.size(); }

    using const_iterator = QList<Entry>::const_iterator;
    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }

  private:
    QList<Entry> _entries;
};

QString kAppName();
QString kTagline();

// Stock-adjustment reasons; the first is the one preselected. A new list at every call.
QStringList kAdjustReasons();

// Product units by the key stored in Product.unit.
const LabelMap& kUnits();
// A product's unit as the interface names it now, whatever language kUnits kept: a listed key,
// or a listed unit's Arabic name stored as the unit (an import), is named in the language of
// this moment; fallback for any other unit.
QString unitName(QStringView unit, const QString& fallback = {});
// Expense categories; the last is the catch-all.
const QStringList& kExpenseCategories();
// User roles by the key stored in AppUser.role.
const LabelMap& kRoleNames();

// "owner" 3, "manager" 2, any other role 1 (the comparison is exact, so "Owner" is 1).
int roleRank(QStringView role);

}  // namespace core
