#pragma once
// The product's name and slogan and the fixed choice lists of the interface.
//
// Every list is translated at each read, so a list shown after a change of the UI language
// speaks the new one (and a printed document, built in the receipt language, speaks that).
// A record keeps the system's own word as it was shown when it was recorded (a unit by its key);
// the ...Name helpers name such a stored word, Arabic or English, in the language of the moment
// and leave anything a person typed as it was stored.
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

// Product units by the key stored in Product.unit. A new list at every call.
LabelMap kUnits();
// A product's unit as the interface names it now: a listed key, or a listed unit's Arabic name
// stored as the unit (an import), is named in the language of this moment; fallback for any
// other unit.
QString unitName(QStringView unit, const QString& fallback = {});
// A quantity with its unit word, as lists show it: "20 قطعة"; in English the unit's plural or,
// for exactly one whole unit, its singular ("20 pieces", "1 piece", "1.250 kg"). A unit that
// is not listed leaves the figure and a blank, with no label.
QString qtyWithUnit(qint64 qty, bool weighted, const QString& unit);
// Expense categories; the last is the catch-all. A new list at every call.
QStringList kExpenseCategories();
// A stored expense category in the language of the moment; one a person typed stays as stored.
QString expenseCategoryName(const QString& stored);
// A stored stock-adjustment reason in the language of the moment when it is one of
// kAdjustReasons' own; a reason a person typed stays as stored.
QString adjustReasonName(const QString& stored);
// User roles by the key stored in AppUser.role. A new list at every call.
LabelMap kRoleNames();

// "owner" 3, "manager" 2, any other role 1 (the comparison is exact, so "Owner" is 1).
int roleRank(QStringView role);

}  // namespace core
