/*
 * Fixed word lists and labels for expense categories, adjustment reasons, units and roles. They
 * are kept as Arabic source strings and passed through tr on each call, so every list built
 * follows the language in use at that moment. LabelMap keeps ordered key-label entries and
 * searches them linearly. A stored word is shown in the current language only when it matches a
 * built-in source or that source's English; any other word is returned as stored.
 */
#include "core/constants.h"

#include "core/i18n.h"
#include "core/quantity.h"
#include "core/text_table.h"

#include <algorithm>

namespace core {

using namespace Qt::Literals::StringLiterals;
using i18n::tr;

namespace {

const QStringList& expenseSources() {
    static const QStringList sources{
        u"إيجار"_s, u"كهرباء ومياه"_s, u"مرتبات"_s,      u"نقل وشحن"_s, u"صيانة"_s,
        u"تنظيف"_s, u"أدوات مكتبية"_s, u"ضرائب ورسوم"_s, u"أخرى"_s,
    };
    return sources;
}

const QStringList& adjustSources() {
    static const QStringList sources{
        u"جرد"_s, u"تالف"_s, u"منتهي الصلاحية"_s, u"سرقة/عجز"_s, u"هدية/عينة"_s, u"تصحيح"_s,
    };
    return sources;
}

// Only the system's own word is translated: anything else is what a person typed. A word is
// stored as it was shown when it was recorded, so its English counts as the word too.
QString builtInWord(const QStringList& sources, const QString& stored) {
    for (const QString& source : sources) {
        const QString* english = i18n::TextTable::instance().english(source);
        // english() can yield null when the table holds no English for a source, hence the check
        // before comparing.
        if (stored == source || (english && stored == *english)) return tr(source);
    }
    return stored;
}

}  // namespace

// The first entry with a matching key wins, so a duplicate key never shadows an earlier one; with
// no match the fallback is returned.
QString LabelMap::value(QStringView key, const QString& fallback) const {
    const auto it =
        std::find_if(_entries.cbegin(), _entries.cend(), [&](const Entry& e) { return e.key == key; });
    return it == _entries.cend() ? fallback : it->label;
}

bool LabelMap::contains(QStringView key) const {
    return std::any_of(_entries.cbegin(), _entries.cend(), [&](const Entry& e) { return e.key == key; });
}

QStringList LabelMap::keys() const {
    QStringList out;
    out.reserve(_entries.size());
    for (const Entry& e : _entries) out << e.key;
    return out;
}

QString kAppName() {
    return tr(u"توفرا"_s);
}

QString kTagline() {
    return tr(u"كل توفرا محسوب"_s);
}

QStringList kAdjustReasons() {
    QStringList out;
    for (const QString& source : adjustSources()) out << tr(source);
    return out;
}

namespace {

// The units' keys with their Arabic names, the source of every translation.
const LabelMap& unitSources() {
    static const LabelMap units{
        {u"piece"_s, u"قطعة"_s},    {u"kg"_s, u"كجم"_s},    {u"pack"_s, u"عبوة"_s},
        {u"carton"_s, u"كرتونة"_s}, {u"liter"_s, u"لتر"_s}, {u"meter"_s, u"متر"_s},
    };
    return units;
}

}  // namespace

// Built anew on each call, so the labels follow the current language.
LabelMap kUnits() {
    QList<LabelMap::Entry> translated;
    for (const LabelMap::Entry& e : unitSources()) translated.append({e.key, tr(e.label)});
    return LabelMap(std::move(translated));
}

// Accepts either the stored key or the Arabic label, so both old and new stored forms resolve.
QString unitName(QStringView unit, const QString& fallback) {
    for (const LabelMap::Entry& e : unitSources())
        if (e.key == unit || e.label == unit) return tr(e.label);
    return fallback;
}

QString qtyWithUnit(qint64 qty, bool weighted, const QString& unit) {
    const QString figure = fmtQty(qty, weighted);
    for (const LabelMap::Entry& e : unitSources())
        if (e.key == unit || e.label == unit) return i18n::trf(u"{0} "_s + e.label, {figure});
    return figure + u' ';  // a unit outside the list has no label
}

QStringList kExpenseCategories() {
    QStringList out;
    for (const QString& source : expenseSources()) out << tr(source);
    return out;
}

QString expenseCategoryName(const QString& stored) {
    return builtInWord(expenseSources(), stored);
}

QString adjustReasonName(const QString& stored) {
    return builtInWord(adjustSources(), stored);
}

LabelMap kRoleNames() {
    return {
        {u"owner"_s, tr(u"مدير النظام (المالك)"_s)},
        {u"manager"_s, tr(u"مدير الفرع / المحل"_s)},
        {u"cashier"_s, tr(u"كاشير"_s)},
        {u"stock"_s, tr(u"أمين مخزن"_s)},
    };
}

// Any role other than owner or manager ranks 1, the same as cashier, including unknown and empty
// roles.
int roleRank(QStringView role) {
    if (role == u"owner") return 3;
    if (role == u"manager") return 2;
    return 1;
}

}  // namespace core
