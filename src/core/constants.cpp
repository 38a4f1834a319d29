#include "core/constants.h"

#include "core/i18n.h"

#include <algorithm>

namespace core {

using namespace Qt::Literals::StringLiterals;
using i18n::tr;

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
    return {
        tr(u"جرد"_s),      tr(u"تالف"_s),      tr(u"منتهي الصلاحية"_s),
        tr(u"سرقة/عجز"_s), tr(u"هدية/عينة"_s), tr(u"تصحيح"_s),
    };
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

const LabelMap& kUnits() {
    static const LabelMap units = [] {
        QList<LabelMap::Entry> translated;
        for (const LabelMap::Entry& e : unitSources()) translated.append({e.key, tr(e.label)});
        return LabelMap(std::move(translated));
    }();
    return units;
}

QString unitName(QStringView unit, const QString& fallback) {
    for (const LabelMap::Entry& e : unitSources())
        if (e.key == unit || e.label == unit) return tr(e.label);
    return fallback;
}

const QStringList& kExpenseCategories() {
    static const QStringList categories{
        tr(u"إيجار"_s), tr(u"كهرباء ومياه"_s), tr(u"مرتبات"_s),      tr(u"نقل وشحن"_s), tr(u"صيانة"_s),
        tr(u"تنظيف"_s), tr(u"أدوات مكتبية"_s), tr(u"ضرائب ورسوم"_s), tr(u"أخرى"_s),
    };
    return categories;
}

const LabelMap& kRoleNames() {
    static const LabelMap roles{
        {u"owner"_s, tr(u"مدير النظام (المالك)"_s)},
        {u"manager"_s, tr(u"مدير الفرع / المحل"_s)},
        {u"cashier"_s, tr(u"كاشير"_s)},
        {u"stock"_s, tr(u"أمين مخزن"_s)},
    };
    return roles;
}

int roleRank(QStringView role) {
    if (role == u"owner") return 3;
    if (role == u"manager") return 2;
    return 1;
}

}  // namespace core
